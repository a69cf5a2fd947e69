#include "exporter/common/damage_text.h"

#include <cstdarg>
#include <cstdio>

#include "cacheindex/cache_record.h"

namespace zevro::exporter {
namespace {

using cacheindex::DamageKind;
using cacheindex::RecordError;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

unsigned long long U(uint64_t value) { return static_cast<unsigned long long>(value); }

const char* ReasonText(int reason) {
  switch (static_cast<RecordError>(reason)) {
    case RecordError::kNone:
      break;
    case RecordError::kKeySize:
      return "de grootte van de sleutel klopt niet";
    case RecordError::kUrl:
      return "de URL past niet in de sleutel of eindigt niet op een nul";
    case RecordError::kPostLength:
      return "de POST-lengte is geen 0 en geen 16";
    case RecordError::kDataSize:
      return "de grootte van de gegevens klopt niet";
    case RecordError::kVersion:
      return "onbekende formaatversie";
    case RecordError::kFieldCut:
      return "een veld loopt voorbij het einde van de gegevens";
    case RecordError::kStringEnd:
      return "een tekst eindigt niet op een nul";
    case RecordError::kPadding:
      return "na het laatste veld staan andere bytes dan nullen";
  }
  return "onbekende fout";
}

// "pagina P (offset O)".
std::string Where(const cacheindex::Damage& d) {
  return Format("pagina %llu (offset %llu)", U(d.page), U(d.offset));
}

std::string ChainLost(const cacheindex::Damage& d) {
  return Format("; de rest van de keten van bucket %llu is niet gelezen", U(d.bucket));
}

std::string LinkedFrom(const cacheindex::Damage& d) {
  if (d.from_page == cacheindex::kNoPage) return "";
  return Format(", gekoppeld vanaf pagina %llu", U(d.from_page));
}

}  // namespace

std::string DamageText(const cacheindex::Damage& d) {
  switch (d.kind) {
    case DamageKind::kHeaderCut:
      return Format("korter dan de kop van een hash-bestand (%llu bytes); niets gelezen",
                    U(d.value));
    case DamageKind::kHeaderReadFailed:
      return "de kop kan niet worden gelezen; niets gelezen";
    case DamageKind::kNotAHashFile:
      return Format(
          "geen hash-bestand van de DB 1.85-bibliotheek (magisch getal 0x%llx, versie %lld); "
          "niets gelezen",
          U(d.value), static_cast<long long>(static_cast<int32_t>(d.value2)));
    case DamageKind::kBucketSize:
      return Format("kop: bucketgrootte %lld is onbruikbaar; gelezen met %llu",
                    static_cast<long long>(static_cast<int32_t>(d.value2)), U(d.value));
    case DamageKind::kHeaderPages:
      return Format("kop: aantal kop-pagina's %lld is onbruikbaar; gelezen met %llu",
                    static_cast<long long>(static_cast<int32_t>(d.value2)), U(d.value));
    case DamageKind::kByteOrder:
      return Format("kop: onbekende bytevolgorde %llu; de pagina's zijn little-endian gelezen",
                    U(d.value));
    case DamageKind::kBucketsPastEnd:
      return Format("kop: bucket %llu tot en met %llu liggen voorbij het einde van het bestand",
                    U(d.value), U(d.value2));
    case DamageKind::kPageAddress:
      return Where(d) + Format(": de koppeling %llu wijst naar geen pagina", U(d.value)) +
             ChainLost(d);
    case DamageKind::kPagePastEnd:
      return Where(d) + " ligt voorbij het einde van het bestand" + LinkedFrom(d) + ChainLost(d);
    case DamageKind::kPageCut:
      return Where(d) + " is afgebroken: het bestand eindigt erin" + LinkedFrom(d) + ChainLost(d);
    case DamageKind::kPageReadFailed:
      return Where(d) + " kan niet worden gelezen" + LinkedFrom(d) + ChainLost(d);
    case DamageKind::kPageTable:
      return Where(d) + Format(
                            ": de offsettabel (%llu items) klopt niet; de paren van deze "
                            "pagina zijn niet gelezen",
                            U(d.value));
    case DamageKind::kPageSeen:
      return Where(d) + " is al gelezen: de keten loopt in een kring of deelt een pagina" +
             LinkedFrom(d) + ChainLost(d);
    case DamageKind::kBigPair:
      return Where(d) +
             Format(
                 ": de pagina's van een groot paar (vanaf pagina %llu) passen niet bij "
                 "elkaar; het paar en de rest van de keten van bucket %llu zijn niet gelezen",
                 U(d.value), U(d.bucket));
    case DamageKind::kBigPairTooLong:
      return Where(d) + Format(
                            ": een groot paar (vanaf pagina %llu) is langer dan %zu bytes; "
                            "het paar en de rest van de keten zijn niet gelezen",
                            U(d.value), cacheindex::kMaxBigPairSize);
    case DamageKind::kNotARecord:
      return Format("pagina %llu, offset %llu: het paar is geen cache-record (%s)", U(d.page),
                    U(d.offset), ReasonText(d.reason));
  }
  return "onbekende beschadiging";
}

std::string DamageLine(const std::string& index_path, const cacheindex::Damage& damage) {
  return "zevexport: " + index_path + ": " + DamageText(damage) + "\n";
}

std::string NoIndexLine(const std::string& index_path) {
  return "zevexport: Geen Cache gevonden ! " + index_path +
         " is er niet of kan niet worden gelezen.\n";
}

}  // namespace zevro::exporter
