/*
 * Words a cacheindex::Damage for the user. DamageText picks a catalogue text by the kind of damage
 * and fills in the numbers that belong to it; the phrases that several kinds share, for the place,
 * the linking page and the lost chain, come from small helpers. DamageLine and NoIndexLine add the
 * program's name in front and a line end behind. All of them only build strings, and writing them
 * is left to the caller.
 */
#include "exporter/common/damage_text.h"

#include "cacheindex/cache_record.h"
#include "exporter/common/messages.h"

namespace zevro::exporter {
namespace {

using cacheindex::DamageKind;
using cacheindex::RecordError;

// Arguments for a "%llu" are not converted on the way, and uint64_t is unsigned long on some
// platforms, so each is cast to the exact type first.
unsigned long long U(uint64_t value) { return static_cast<unsigned long long>(value); }
// The reason comes as a plain int and may lie outside the enumeration. Such a value matches no
// case and, like kNone, ends at the last line.
const char* ReasonText(int reason) {
  switch (static_cast<RecordError>(reason)) {
    case RecordError::kNone:
      break;
    case RecordError::kKeySize:
      return Tr("the size of the key is wrong");
    case RecordError::kUrl:
      return Tr("the URL does not fit in the key or does not end in a zero");
    case RecordError::kPostLength:
      return Tr("the POST length is neither 0 nor 16");
    case RecordError::kDataSize:
      return Tr("the size of the data is wrong");
    case RecordError::kVersion:
      return Tr("unknown format version");
    case RecordError::kFieldCut:
      return Tr("a field runs past the end of the data");
    case RecordError::kStringEnd:
      return Tr("a text does not end in a zero");
    case RecordError::kPadding:
      return Tr("bytes other than zeros follow the last field");
  }
  return Tr("unknown fault");
}

// "page P (offset O)".
std::string Where(const cacheindex::Damage& d) {
  return Formatted(Tr("page %llu (offset %llu)"), U(d.page), U(d.offset));
}

// Brings its own semicolon, so the format strings put it directly behind their last word.
std::string ChainLost(const cacheindex::Damage& d) {
  return Formatted(Tr("; the rest of the chain of bucket %llu was not read"), U(d.bucket));
}

// Brings its own comma, and is empty when no page links here, so that the sentence closes up
// without a gap.
std::string LinkedFrom(const cacheindex::Damage& d) {
  if (d.from_page == cacheindex::kNoPage) return "";
  return Formatted(Tr(", linked from page %llu"), U(d.from_page));
}

}  // namespace

std::string DamageText(const cacheindex::Damage& d) {
  switch (d.kind) {
    case DamageKind::kHeaderCut:
      return Formatted(Tr("shorter than the header of a hash file (%llu bytes); nothing read"),
                       U(d.bytes));
    case DamageKind::kHeaderReadFailed:
      return Tr("the header cannot be read; nothing read");
    case DamageKind::kNotAHashFile:
      return Formatted(Tr("not a hash file of the DB 1.85 library (magic number 0x%llx, version "
                          "%lld); nothing read"),
                       U(d.magic), static_cast<long long>(d.version));
    // In the header messages `stored` is the value found in the file and `used` the one the
    // reading went on with; both are shown.
    case DamageKind::kBucketSize:
      return Formatted(Tr("header: bucket size %lld is unusable; read with %llu"),
                       static_cast<long long>(d.stored), U(d.used));
    case DamageKind::kHeaderPages:
      return Formatted(Tr("header: number of header pages %lld is unusable; read with %llu"),
                       static_cast<long long>(d.stored), U(d.used));
    case DamageKind::kByteOrder:
      return Formatted(Tr("header: unknown byte order %llu; the pages were read as little-endian"),
                       U(d.byte_order));
    case DamageKind::kBucketsPastEnd:
      return Formatted(Tr("header: buckets %llu to %llu lie past the end of the file"), U(d.bucket),
                       U(d.last_bucket));
    case DamageKind::kBucketCount:
      return Formatted(
          Tr("header: highest bucket %lld is too low for the pages of the file; read as %llu "
             "buckets"),
          static_cast<long long>(d.stored), U(d.used));
    // Where names the page that holds the link, so LinkedFrom would add nothing. The strings
    // behind the c_str() calls live until the whole return expression is done, which is long
    // enough for Formatted.
    case DamageKind::kPageAddress:
      return Formatted(Tr("%s: the link %llu points to no page%s"), Where(d).c_str(), U(d.address),
                       ChainLost(d).c_str());
    // From here Where names the page that was linked to, and LinkedFrom adds the page the link
    // came from.
    case DamageKind::kPagePastEnd:
      return Formatted(Tr("%s lies past the end of the file%s%s"), Where(d).c_str(),
                       LinkedFrom(d).c_str(), ChainLost(d).c_str());
    case DamageKind::kPageCut:
      return Formatted(Tr("%s is cut off: the file ends inside it%s%s"), Where(d).c_str(),
                       LinkedFrom(d).c_str(), ChainLost(d).c_str());
    case DamageKind::kPageReadFailed:
      return Formatted(Tr("%s cannot be read%s%s"), Where(d).c_str(), LinkedFrom(d).c_str(),
                       ChainLost(d).c_str());
    // Only the pairs of this page are lost, so nothing is said of the chain.
    case DamageKind::kPageTable:
      return Formatted(
          Tr("%s: the offset table (%llu entries) is wrong; the pairs of this page were not read"),
          Where(d).c_str(), U(d.entries));
    case DamageKind::kPageSeen:
      return Formatted(Tr("%s was read already: the chain runs in a circle or shares a page%s%s"),
                       Where(d).c_str(), LinkedFrom(d).c_str(), ChainLost(d).c_str());
    case DamageKind::kBigPair:
      return Formatted(Tr("%s: the pages of a big pair (from page %llu) do not fit together; the "
                          "pair and the rest of the chain of bucket %llu were not read"),
                       Where(d).c_str(), U(d.pair_page), U(d.bucket));
    case DamageKind::kBigPairTooLong:
      return Formatted(Tr("%s: a big pair (from page %llu) is longer than %zu bytes; the pair and "
                          "the rest of the chain were not read"),
                       Where(d).c_str(), U(d.pair_page), cacheindex::kMaxBigPairSize);
    // The offset is worded here as the place of the pair, not, as in Where, as that of the page.
    case DamageKind::kNotARecord:
      return Formatted(Tr("page %llu, offset %llu: the pair is no cache record (%s)"), U(d.page),
                       U(d.offset), ReasonText(d.reason));
  }
  // Reached only by a kind that the switch does not list.
  return Tr("unknown damage");
}

std::string DamageLine(const std::string& index_path, const cacheindex::Damage& damage) {
  return std::string(kProgramName) + ": " + index_path + ": " + DamageText(damage) + "\n";
}

// Meant for a path such as ListingResult::index_path, which ListCache fills in even when there is
// no index.
std::string NoIndexLine(const std::string& index_path) {
  return std::string(kProgramName) + ": " +
         Formatted(Tr("No cache found! %s does not exist or cannot be read."), index_path.c_str()) +
         "\n";
}

}  // namespace zevro::exporter
