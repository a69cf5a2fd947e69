#include "tools/dbcache/used_cache.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/ascii_case.h"
#include "tools/cachegen/cache_builder.h"
#include "tools/cachegen/cached_files.h"
#include "tools/dbcache/linked_site.h"
#include "tools/dbcache/prose.h"

namespace zevro::dbcache {
namespace {

using cachegen::Random;

// The year the records' dates fall in: 1997-01-01T00:00:00Z and its length.
constexpr int32_t kYearStart = 852076800;
constexpr int32_t kYearSeconds = 365 * 86400;
constexpr int32_t kDaySeconds = 86400;

// What a page of a big pair keeps for its own bookkeeping: the page's two
// counts, two offsets and the link to the next page.
constexpr size_t kBigPageOverhead = 14;

constexpr unsigned kMinBucketSize = 4096;  // new blocks this large are always filled
constexpr unsigned kMaxBucketSize = 65536;

// How often the bookkeeping numbers are stored again (each store leaves the
// old value behind).
constexpr uint64_t kBookkeepingInterval = 97;
constexpr std::string_view kExternalCacheName = "Zevro proefcache";

constexpr std::string_view kHosts[] = {
    "www.example.com",    "www.example.org",  "www.example.net", "home.example.com",
    "ftp.example.org",    "www.uni.example",  "nieuws.example",  "www.winkel.example",
    "www.reizen.example", "www.kaart.example"};

// The browser maker's own server: its records carry the flag.
constexpr std::string_view kMakerHost = "home.example.com";

constexpr std::string_view kWords[] = {
    "index",   "nieuws",    "foto", "kaart",  "zoek",    "archief", "plaatje", "verslag",
    "caf\xE9", "prijs\x80", "menu", "welkom", "contact", "links",   "agenda",  "logo"};

enum class Kind { kPage, kGif, kJpeg, kText, kZip };

struct KindInfo {
  Kind kind;
  std::string_view extension;  // of the URL and the local name
  std::string_view content_type;
  unsigned percent;  // share of the records
};

constexpr KindInfo kKinds[] = {
    {Kind::kPage, "HTM", "text/html", 45},
    {Kind::kGif, "GIF", "image/gif", 30},
    {Kind::kJpeg, "JPG", "image/jpeg", 15},
    {Kind::kText, "TXT", "text/plain", 5},
    {Kind::kZip, "ZIP", "application/x-zip-compressed", 5},
};

const KindInfo& KindOf(uint64_t percentile) {
  for (const KindInfo& info : kKinds) {
    if (percentile < info.percent) return info;
    percentile -= info.percent;
  }
  return kKinds[0];
}

const KindInfo& KindOfExtension(std::string_view extension) {
  for (const KindInfo& info : kKinds) {
    if (info.extension == extension) return info;
  }
  return kKinds[0];
}

// What becomes of a record's cached file.
enum class FileState { kWritten, kLowerCase, kMissing };

// What stays the same when a URL is fetched again: its key and its kind.
struct Document {
  std::string url;
  std::string post_digest;
  const KindInfo* kind = &kKinds[0];
  std::string_view host;
  bool secure = false;
  bool big_key = false;
  bool big_data = false;
};

struct Slot {
  Document document;
  CacheEntry entry;
  FileState file = FileState::kWritten;
  bool live = false;
  uint64_t stored_at = 0;  // event number of the last store
};

enum class Action { kStore, kRevisit, kDelete, kRefetch };

struct Event {
  uint64_t time;  // slot on the year's time line
  uint64_t order;
  Action action;
  uint64_t record;
};

std::string RandomBytes(Random& random, uint64_t count) {
  std::string bytes;
  bytes.reserve(count);
  for (uint64_t i = 0; i < count; ++i) bytes += static_cast<char>(random.Below(256));
  return bytes;
}

std::string ExtensionOf(const CacheEntry& entry) {
  const std::string& name = entry.local_name.value_or("");
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A seed for the cached file's bytes, taken from its local name.
uint64_t NameSeed(std::string_view name) {
  uint64_t hash = 1469598103934665603ULL;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return hash;
}

// `bytes` as one gzip member with no name and no time, so that the same
// bytes give the same member: as a server sent a body of content encoding
// gzip, and the cache kept it.
std::string Gzipped(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return bytes;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : bytes;
}

// The bytes of a record's cached file, made from its URL and local name
// alone, so that they need not be kept until the files are written. A page
// holds one sentence again and again, or varied text (prose.h).
std::string FileContents(const CacheEntry& entry, bool varied_text) {
  const std::string name = entry.local_name.value_or("");
  Random random(NameSeed(name));
  if (entry.content_encoding == "x-gzip") {
    CacheEntry plain = entry;
    plain.content_encoding.reset();
    return Gzipped(FileContents(plain, varied_text));
  }
  switch (KindOfExtension(ExtensionOf(entry)).kind) {
    case Kind::kPage: {
      std::string title = "Pagina " + name.substr(0, name.find('.'));
      std::string body = "<P>Bewaard van " + entry.url.substr(0, 200) + "</P>";
      const size_t size = random.Between(300, 3000);
      if (varied_text) body += "\r\n" + ProseParagraphs(random, size);
      return cachegen::HtmlPage(title, body, size);
    }
    case Kind::kGif:
      return cachegen::TinyGif();
    case Kind::kJpeg:
      return cachegen::FakeJpeg(random.Between(200, 2500));
    case Kind::kText:
      return "Platte tekst uit de cache.\r\n" + std::string(random.Between(10, 800), 't');
    case Kind::kZip:
      return "PK\x03\x04" + RandomBytes(random, random.Between(100, 1500));
  }
  return {};
}

std::string PathFor(Random& random, const KindInfo& kind, uint64_t record) {
  std::string path = "/";
  const uint64_t depth = random.Below(3);
  for (uint64_t d = 0; d < depth; ++d) {
    path += kWords[random.Below(std::size(kWords))];
    path += '/';
  }
  path += kWords[random.Below(std::size(kWords))];
  path += std::to_string(record);
  path += '.';
  path += AsciiLowered(kind.extension);
  return path;
}

// `items` in a random order; each kind of record takes a prefix.
std::vector<uint64_t> Shuffled(Random& random, std::vector<uint64_t> items) {
  for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(i)]);
  return items;
}

std::vector<uint64_t> Numbers(uint64_t count) {
  std::vector<uint64_t> numbers(count);
  for (uint64_t i = 0; i < count; ++i) numbers[i] = i;
  return numbers;
}

class UsedCacheWriter {
 public:
  UsedCacheWriter(const UsedCacheOptions& options, uint64_t deleted, uint64_t refetched,
                  uint64_t revisited, uint64_t post, uint64_t big)
      : options_(options),
        random_(options.seed),
        deleted_(deleted),
        refetched_(refetched),
        revisited_(revisited),
        post_(post),
        big_(big) {}

  std::optional<UsedCacheSummary> Write(const std::string& directory, std::string* error);

 private:
  void MakeSlots();
  std::vector<Event> MakeEvents();
  Document MakeDocument(uint64_t record);
  CacheEntry Fetch(const Document& document, int32_t when);
  int32_t DateOf(uint64_t time) const;
  // Plays one event on the file; false when the library refuses. Without a
  // file, only the record's new state is made (for a store).
  bool Apply(HashFile* file, const Event& event, uint64_t event_number);
  bool StoreBookkeeping(HashFile& file);
  // Stores the documents of the linked site, visited in the year's last
  // days; false when the library refuses.
  bool StoreLinkedSite(HashFile& file, uint64_t* event_number);
  bool Check(const std::string& path, std::string* error);
  uint64_t WriteFiles(const std::string& directory, UsedCacheSummary& summary);

  const UsedCacheOptions& options_;
  Random random_;
  uint64_t deleted_, refetched_, revisited_, post_, big_;
  std::vector<Slot> slots_;
  std::vector<bool> is_post_, is_big_;
  uint64_t next_name_ = 1;
  int64_t live_size_ = 0;  // content lengths of the live records
  uint64_t time_slots_ = 1;
  // Every pair the file should hold: key to data.
  std::unordered_map<std::string, std::string> expected_;
  std::vector<CacheEntry> gone_;  // versions deleted or stored over
  // The cached files of the linked site, by local name.
  std::unordered_map<std::string, std::string> site_files_;
};

void UsedCacheWriter::MakeSlots() {
  const uint64_t records = options_.records;
  slots_.resize(records);
  is_post_.assign(records, false);
  is_big_.assign(records, false);
  std::vector<uint64_t> order = Shuffled(random_, Numbers(records));
  for (uint64_t i = 0; i < post_; ++i) is_post_[order[i]] = true;
  order = Shuffled(random_, Numbers(records));
  for (uint64_t i = 0; i < big_; ++i) is_big_[order[i]] = true;
  for (Slot& slot : slots_) {
    const uint64_t roll = random_.Below(100);
    slot.file = roll < 3   ? FileState::kMissing
                : roll < 6 ? FileState::kLowerCase
                           : FileState::kWritten;
  }
}

std::vector<Event> UsedCacheWriter::MakeEvents() {
  // Each record is first stored at its own slot on the time line; a revisit,
  // a deletion and a re-fetch come at later slots, in that order. Big pairs
  // are never revisited or deleted (see Write).
  const uint64_t records = options_.records;
  std::vector<uint64_t> small;
  for (uint64_t i = 0; i < records; ++i) {
    if (!is_big_[i]) small.push_back(i);
  }
  constexpr uint64_t kSpread = 4;
  time_slots_ = records * kSpread + kSpread;
  std::vector<Event> events;
  uint64_t order = 0;
  for (uint64_t i = 0; i < records; ++i) {
    events.push_back({i * kSpread, order++, Action::kStore, i});
  }
  const std::vector<uint64_t> revisits = Shuffled(random_, small);
  std::vector<uint64_t> revisit_time(records, 0);
  for (uint64_t i = 0; i < revisited_; ++i) {
    const uint64_t record = revisits[i];
    const uint64_t first = record * kSpread + 1;
    revisit_time[record] = random_.Between(first, time_slots_ - 3);
    events.push_back({revisit_time[record], order++, Action::kRevisit, record});
  }
  const std::vector<uint64_t> deletions = Shuffled(random_, small);
  for (uint64_t i = 0; i < deleted_; ++i) {
    const uint64_t record = deletions[i];
    const uint64_t after = std::max(record * kSpread, revisit_time[record]) + 1;
    const uint64_t when = random_.Between(after, time_slots_ - 2);
    events.push_back({when, order++, Action::kDelete, record});
    if (i < refetched_) {
      events.push_back(
          {random_.Between(when + 1, time_slots_ - 1), order++, Action::kRefetch, record});
    }
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  return events;
}

int32_t UsedCacheWriter::DateOf(uint64_t time) const {
  const uint64_t seconds = time * static_cast<uint64_t>(kYearSeconds) / time_slots_;
  return kYearStart + static_cast<int32_t>(seconds);
}

Document UsedCacheWriter::MakeDocument(uint64_t record) {
  Random& random = random_;
  const unsigned bucket = options_.hash.bucket_size;
  const bool is_post = is_post_[record];
  const bool is_big = is_big_[record];
  Document document;
  document.kind = is_post ? &kKinds[0] : &KindOf(random.Below(100));
  document.host = kHosts[random.Below(std::size(kHosts))];
  document.secure = document.kind->kind == Kind::kPage && random.Below(100) < 8;
  std::string& url = document.url;
  url = std::string(document.secure ? "https://" : "http://") + std::string(document.host);
  url +=
      is_post ? "/cgi-bin/zoek" + std::to_string(record) : PathFor(random, *document.kind, record);
  // Half of the big pairs have a key bigger than a page, the other half a
  // certificate (or security information) that is.
  document.big_key = is_big && record % 2 == 0;
  document.big_data = is_big && !document.big_key;
  if (document.big_key) {
    url += "?q=";
    const uint64_t length = bucket + random.Between(bucket / 8, 2 * bucket);
    while (url.size() < length) url += kWords[random.Below(std::size(kWords))];
  } else if (!is_post && random.Below(100) < 10) {
    url += "?id=" + std::to_string(random.Below(100000));
  }
  if (is_post) document.post_digest = RandomBytes(random, kPostDigestLength);
  return document;
}

CacheEntry UsedCacheWriter::Fetch(const Document& document, int32_t when) {
  Random& random = random_;
  const unsigned bucket = options_.hash.bucket_size;
  const bool is_post = !document.post_digest.empty();
  const Kind kind = document.kind->kind;
  CacheEntry entry;
  entry.version = options_.version;
  entry.url = document.url;
  entry.post_digest = document.post_digest;
  entry.last_accessed = when;
  entry.last_modified = when - static_cast<int32_t>(random.Below(300)) * kDaySeconds -
                        static_cast<int32_t>(random.Below(kDaySeconds));
  if (random.Below(100) < 30) {
    entry.expires = when + static_cast<int32_t>(random.Between(1, 60)) * kDaySeconds;
  }
  entry.from_browser_maker = document.host == kMakerHost ? 1 : 0;
  entry.local_name = cachegen::MakeLocalName(next_name_++, document.kind->extension);
  entry.relative_path = 1;
  entry.method = is_post ? 1 : 0;
  if (is_post) {
    entry.post_headers = "Content-type: application/x-www-form-urlencoded\r\nContent-length: " +
                         std::to_string(random.Between(5, 200)) + "\r\n";
  }
  entry.content_type = std::string(document.kind->content_type);
  if (kind == Kind::kPage && random.Below(100) < 20) entry.charset = "iso-8859-1";
  if (kind == Kind::kText && random.Below(100) < 30) entry.content_encoding = "x-gzip";
  if (document.secure || document.big_data) {
    entry.security_flag = 1;
    const uint64_t length = document.big_data ? bucket + random.Between(bucket / 8, 2 * bucket)
                                              : random.Between(300, 900);
    if (entry.version >= 5) {
      entry.security_info = RandomBytes(random, length);
    } else {
      entry.key_size = 128;
      entry.secret_key_size = 40;
      entry.cipher = "RC4-40";
      entry.certificate = RandomBytes(random, length);
    }
  }
  if (entry.version >= 5 && random.Below(100) < 10) {
    entry.page_services_url = "http://" + std::string(document.host) + "/diensten.html";
  }
  entry.content_length = static_cast<uint32_t>(FileContents(entry, options_.varied_text).size());
  entry.real_content_length = entry.content_length;
  if (random.Below(100) < 2) {
    entry.incomplete = 1;
    entry.real_content_length += static_cast<uint32_t>(random.Between(1, 5000));
  }
  entry.padding = static_cast<uint32_t>(random.Below(4));
  // The library cannot tell where the data of a pair with a key bigger than
  // a page ends when it fills the key's last page exactly (it then reads
  // the next page as more data): one more byte of padding moves the end.
  const size_t key_size = EncodeKey(entry).size();
  const size_t room = bucket - kBigPageOverhead;
  if (key_size > room && EncodeData(entry).size() == room - ((key_size - 1) % room + 1)) {
    ++entry.padding;
  }
  return entry;
}

bool UsedCacheWriter::Apply(HashFile* file, const Event& event, uint64_t event_number) {
  Slot& slot = slots_[event.record];
  const int32_t when = DateOf(event.time) + static_cast<int32_t>(random_.Below(3600));
  const std::string old_key = slot.live ? EncodeKey(slot.entry) : std::string();
  if (slot.live) {
    // A pair is replaced by deleting it first: the library's replacement in
    // place now and then loses another pair of the bucket.
    if (file == nullptr || !file->Delete(old_key)) return false;
    expected_.erase(old_key);
    live_size_ -= slot.entry.content_length;
    gone_.push_back(slot.entry);
  }
  switch (event.action) {
    case Action::kStore:
      slot.document = MakeDocument(event.record);
      slot.entry = Fetch(slot.document, when);
      slot.live = true;
      break;
    case Action::kRefetch:
      slot.entry = Fetch(slot.document, when);
      slot.live = true;
      break;
    case Action::kRevisit:
      // The same document seen again: a new access date, sometimes a new
      // modification date.
      slot.entry.last_accessed = when;
      if (random_.Below(100) < 30) {
        slot.entry.last_modified = when - static_cast<int32_t>(random_.Below(kDaySeconds));
        slot.entry.padding = static_cast<uint32_t>(random_.Below(4));
      }
      break;
    case Action::kDelete:
      slot.live = false;
      break;
  }
  if (!slot.live) return true;
  const std::string key = EncodeKey(slot.entry);
  const std::string data = EncodeData(slot.entry);
  if (file != nullptr && !file->Put(key, data)) return false;
  expected_[key] = data;
  slot.stored_at = event_number;
  live_size_ += slot.entry.content_length;
  return true;
}

bool UsedCacheWriter::StoreBookkeeping(HashFile& file) {
  const std::pair<std::string, std::string> pairs[] = {
      {BookkeepingKey(kDiskCacheSizeKey), EncodeInt32(static_cast<int32_t>(live_size_))},
      {BookkeepingKey(kDiskCacheNumberKey), EncodeInt32(static_cast<int32_t>(next_name_))},
  };
  for (const auto& [key, data] : pairs) {
    if (expected_.count(key) != 0 && !file.Delete(key)) return false;
    if (!file.Put(key, data)) return false;
    expected_[key] = data;
  }
  return true;
}

bool UsedCacheWriter::StoreLinkedSite(HashFile& file, uint64_t* event_number) {
  const std::vector<SiteDocument>& site = LinkedSite();
  const int32_t last_day = DateOf(time_slots_ - 1) - kDaySeconds;
  for (size_t i = 0; i < site.size(); ++i) {
    const SiteDocument& document = site[i];
    Slot slot;
    slot.document.url = document.url;
    CacheEntry& entry = slot.entry;
    entry.version = options_.version;
    entry.url = document.url;
    entry.last_accessed = last_day + static_cast<int32_t>(i) * 600;
    entry.last_modified = entry.last_accessed - 40 * kDaySeconds;
    entry.local_name = cachegen::MakeLocalName(next_name_++, document.extension);
    entry.content_type = document.content_type;
    if (!document.charset.empty()) entry.charset = document.charset;
    entry.content_length = static_cast<uint32_t>(document.contents.size());
    entry.real_content_length = entry.content_length;
    const std::string key = EncodeKey(entry);
    const std::string data = EncodeData(entry);
    if (!file.Put(key, data)) return false;
    expected_[key] = data;
    live_size_ += entry.content_length;
    slot.live = true;
    slot.stored_at = ++*event_number;
    site_files_[*entry.local_name] = document.contents;
    slots_.push_back(std::move(slot));
  }
  return true;
}

bool UsedCacheWriter::Check(const std::string& path, std::string* error) {
  std::unique_ptr<HashFile> file = HashFile::OpenReadOnly(path, error);
  if (file == nullptr) return false;
  uint64_t seen = 0;
  uint64_t wrong = 0;
  const bool ok = file->ForEach([&](std::string_view key, std::string_view data) {
    ++seen;
    auto found = expected_.find(std::string(key));
    if (found == expected_.end() || found->second != data) ++wrong;
  });
  if (!file->Close() || !ok) {
    if (error != nullptr) *error = "the library could not read back " + path;
    return false;
  }
  if (seen != expected_.size() || wrong != 0) {
    if (error != nullptr) {
      *error = "the library read back " + std::to_string(seen) + " pairs of " +
               std::to_string(expected_.size()) + " from " + path + ", " + std::to_string(wrong) +
               " of them not as stored";
    }
    return false;
  }
  return true;
}

uint64_t UsedCacheWriter::WriteFiles(const std::string& directory, UsedCacheSummary& summary) {
  uint64_t failures = 0;
  for (LiveRecord& record : summary.live) {
    if (!record.entry.local_name || !options_.cached_files) continue;
    if (record.file_name.empty()) continue;
    const auto site_file = site_files_.find(*record.entry.local_name);
    const std::string contents = site_file != site_files_.end()
                                     ? site_file->second
                                     : FileContents(record.entry, options_.varied_text);
    if (cachegen::WriteCachedFile(directory, record.file_name, contents)) {
      ++summary.files;
    } else {
      ++failures;
    }
  }
  return failures;
}

std::optional<UsedCacheSummary> UsedCacheWriter::Write(const std::string& directory,
                                                       std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<UsedCacheSummary> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (!cachegen::EnsureDirectory(directory)) return fail("cannot create " + directory);
  const std::string path = directory + "/fat.db";
  MakeSlots();
  const std::vector<Event> events = MakeEvents();

  std::unique_ptr<HashFile> file = HashFile::Create(path, options_.hash, error);
  if (file == nullptr) return std::nullopt;
  const std::string external_name = std::string(kExternalCacheName) + '\0';
  if (!file->Put(BookkeepingKey(kExternalCacheNameKey), external_name)) {
    return fail("the library refused a pair of " + path);
  }
  expected_[BookkeepingKey(kExternalCacheNameKey)] = external_name;

  // The library loses or garbles pairs now and then when a pair bigger
  // than a page shares the file with deletions (its splits and deletions
  // around big pairs are faulty), so the year is played in two rounds: every
  // event of the ordinary records first, the big pairs' stores after them,
  // each with the dates of its place in the year.
  uint64_t event_number = 0;
  for (const Event& event : events) {
    if (is_big_[event.record]) continue;
    if (!Apply(file.get(), event, ++event_number)) {
      return fail("the library refused a change of " + path);
    }
    if (event_number % kBookkeepingInterval == 0 && !StoreBookkeeping(*file)) {
      return fail("the library refused a pair of " + path);
    }
  }
  if (options_.linked_site && !StoreLinkedSite(*file, &event_number)) {
    return fail("the library refused a pair of " + path);
  }
  // The big pairs are made first, so that the last bookkeeping counts them,
  // and stored after it.
  std::vector<uint64_t> big_records;
  for (const Event& event : events) {
    if (!is_big_[event.record]) continue;
    Apply(nullptr, event, ++event_number);
    big_records.push_back(event.record);
  }
  if (!StoreBookkeeping(*file)) return fail("the library refused a pair of " + path);
  for (uint64_t record : big_records) {
    const CacheEntry& entry = slots_[record].entry;
    if (!file->Put(EncodeKey(entry), EncodeData(entry))) {
      return fail("the library refused a pair of " + path);
    }
  }
  if (!file->Close()) return fail("the library could not close " + path);
  if (!Check(path, error)) return std::nullopt;

  UsedCacheSummary summary;
  std::vector<const Slot*> live;
  for (const Slot& slot : slots_) {
    if (slot.live) live.push_back(&slot);
  }
  std::sort(live.begin(), live.end(),
            [](const Slot* a, const Slot* b) { return a->stored_at < b->stored_at; });
  for (const Slot* slot : live) {
    LiveRecord record{slot->entry, {}};
    if (options_.cached_files && slot->file != FileState::kMissing) {
      record.file_name = slot->file == FileState::kLowerCase ? AsciiLowered(*slot->entry.local_name)
                                                             : *slot->entry.local_name;
    }
    if (!slot->entry.post_digest.empty()) ++summary.post;
    if (EncodeKey(slot->entry).size() + EncodeData(slot->entry).size() >=
        options_.hash.bucket_size) {
      ++summary.big;
    }
    summary.live.push_back(std::move(record));
  }
  summary.gone = std::move(gone_);
  summary.deleted = deleted_ - refetched_;
  summary.stored_again = refetched_ + revisited_;
  if (WriteFiles(directory, summary) != 0) return fail("cannot write the cached files");
  std::error_code size_error;
  summary.bytes = std::filesystem::file_size(path, size_error);
  const auto value_of = [&](std::string_view name) {
    const std::string& bytes = expected_[BookkeepingKey(name)];
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
    return static_cast<int32_t>(value);
  };
  summary.disk_cache_size = value_of(kDiskCacheSizeKey);
  summary.disk_cache_number = value_of(kDiskCacheNumberKey);
  summary.external_cache_name = std::string(kExternalCacheName);
  return summary;
}

bool IsPowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<UsedCacheSummary> WriteUsedCache(const std::string& directory,
                                               const UsedCacheOptions& options,
                                               std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<UsedCacheSummary> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  const uint64_t records = options.records;
  const uint64_t deleted = options.deleted.value_or(records / 10);
  const uint64_t refetched = options.refetched.value_or(records / 20);
  const uint64_t revisited = options.revisited.value_or(records / 10);
  const uint64_t post = options.post.value_or(records / 20);
  const uint64_t big =
      options.big.value_or(std::min<uint64_t>(records, std::max<uint64_t>(2, records / 200)));
  if (options.version < 3 || options.version > 5) return fail("the version must be 3, 4 or 5");
  if (!IsPowerOfTwo(options.hash.bucket_size) || options.hash.bucket_size < kMinBucketSize ||
      options.hash.bucket_size > kMaxBucketSize) {
    return fail("the bucket size must be a power of two from 4096 to 65536");
  }
  if (options.hash.byte_order != kLittleEndian && options.hash.byte_order != kBigEndian) {
    return fail("the byte order must be 1234 or 4321");
  }
  if (records > 10000000) return fail("at most 10 000 000 records");
  if (big > records || deleted > records - big || refetched > deleted ||
      revisited > records - big || post > records) {
    return fail(
        "too many records of a kind: big ones are never deleted or revisited, and only "
        "deleted ones are re-fetched");
  }
  UsedCacheWriter writer(options, deleted, refetched, revisited, post, big);
  return writer.Write(directory, error);
}

}  // namespace zevro::dbcache
