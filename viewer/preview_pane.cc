/*
 * Turns one record's cached file into something visible: an image, a rendered page, decoded text
 * or a hex dump. PreviewPane::Show picks the kind and brings the matching widget of a stack to the
 * front, or a message when nothing can be shown. Pages go through CacheBrowser, which names every
 * target by number under a scheme of its own and turns the number back into a row or a missing
 * address in loadResource. Both classes borrow the same vector of rows and index it directly, so
 * the vector must outlive its use here, and a change of cache has to go through SetRows. What is
 * shown travels outwards as the Showing signal, from the browser through the pane.
 */
#include "viewer/preview_pane.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "exporter/common/body_decoding.h"
#include "exporter/search/page_text.h"
#include "platform/ansi.h"
#include "platform/env.h"
#include "viewer/logic/page_words.h"
#include "viewer/texts.h"

namespace zevro::viewer {
namespace {

constexpr char kScheme[] = "zevview";
// The text shown of a page that is not rendered.
constexpr size_t kUnrenderedTextBytes = 64 * 1024;

// The first `limit` bytes of the body of `record`'s cached file (a link
// is not followed): decoded as its content encoding says, as a browser
// shows it, or as stored with `stored`; nullopt when it cannot be read.
std::optional<std::string> ReadHead(const RecordRow& record, size_t limit, bool stored = false) {
  // A record without a content encoding holds an empty string; EncodingOf is given nullopt for it,
  // not an empty name.
  const std::optional<std::string> encoding =
      record.content_encoding.empty() ? std::nullopt
                                      : std::optional<std::string>(record.content_encoding);
  std::string bytes;
  const exporter::BodyRead read = exporter::ReadBodyHead(
      PosixEnv(), record.file_path,
      stored ? exporter::BodyEncoding::kNone : exporter::EncodingOf(encoding), limit, &bytes);
  // Only these two results count as unreadable. After any other one the caller gets the bytes that
  // were read, which may be fewer than the limit or none.
  if (read == exporter::BodyRead::kNotOpened || read == exporter::BodyRead::kCut) {
    return std::nullopt;
  }
  return bytes;
}

// A page's or text's bytes as text, read as search reads them: in the
// charset the record names, else as Windows-1252.
QString Decode(const std::string& bytes, const RecordRow& record) {
  return QString::fromStdString(
      exporter::DecodeText(bytes, exporter::CharsetOf(TextRecordOf(record))));
}

QString Ansi(const std::string& bytes) { return QString::fromStdString(AnsiToUtf8(bytes)); }

// The last segment of a preview address ("c17", "u3"), parsed.
std::optional<LinkTarget> TargetOf(const QUrl& url) {
  // For "zevview:/c17" the path is "/c17" and the segment "c17". Without a slash lastIndexOf gives
  // -1, so the whole path is parsed. The scheme is not looked at here; Follow compares it itself.
  const QString path = url.path();
  return ParseLinkName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toStdString());
}

// On failure the image returned is null and `why` holds the message for the user; on success `why`
// is left untouched.
QImage ReadImage(const RecordRow& record, QString* why) {
  // One byte more than the bound is asked for: a file of exactly kMaxImageFileBytes still passes,
  // and a longer one shows itself by that extra byte without being read to its end.
  const std::optional<std::string> bytes = ReadHead(record, kMaxImageFileBytes + 1);
  if (!bytes) {
    *why = Tr("The cached file cannot be read.");
    return {};
  }
  if (bytes->size() > kMaxImageFileBytes) {
    *why = Tr("The image is too large to be shown.");
    return {};
  }
  // The reader works on the buffer and the buffer on this array, so all three have to live until
  // read() has returned.
  QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before read(), so that an image declaring too long a side is turned down
  // before its pixels are decoded.
  const QSize size = reader.size();
  if (size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
    *why = Tr("The image is too large to be shown.");
    return {};
  }
  QImage image = reader.read();
  if (image.isNull()) *why = Tr("The cached file is not an image that can be shown.");
  return image;
}

}  // namespace

CacheBrowser::CacheBrowser(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("pageView"));
  // Links are followed here, inside the cache, never by Qt or the desktop.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &CacheBrowser::Follow);
  // The source also changes on back and forward, so the address shown follows the history and not
  // only clicks.
  connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    const std::optional<LinkTarget> target = TargetOf(url);
    if (!target || rows_ == nullptr) return;
    // The number comes out of an address, so it is checked against the list it indexes: rows_ for
    // a target in the cache, missing_ for one that is not.
    if (target->in_cache && target->number < rows_->size()) {
      emit Showing(Ansi((*rows_)[target->number].url));
    } else if (!target->in_cache && target->number < missing_.size()) {
      emit Showing(Tr("Not in the cache: %1").arg(Ansi(missing_[target->number])));
    }
  });
}

// The addresses are dropped explicitly because Addresses() compares only row counts, and another
// cache may have just as many rows. The history goes together with missing_, since its "u" entries
// are positions in that list.
void CacheBrowser::SetRows(const std::vector<RecordRow>* rows) {
  rows_ = rows;
  addresses_.reset();
  missing_.clear();
  clearHistory();
  clear();
}

// The number in the address is the position in rows_, not the line in the sorted table: row 17
// becomes "zevview:/c17", which TargetOf reads back as cached target 17.
void CacheBrowser::ShowRow(size_t row) {
  clearHistory();
  clear();
  // The row is read again each time, also when it is the row shown before
  // (of another cache perhaps): QTextBrowser loads a source only when it
  // differs from the one it has, which clear() leaves.
  const QUrl url(QStringLiteral("%1:/c%2").arg(QLatin1String(kScheme)).arg(row));
  if (source() == url) {
    reload();
  } else {
    setSource(url);
  }
}

// Built on first use and again when the row count differs, so following links in a finished table
// costs no rebuild. A rebuild replaces the object, so the reference must not be kept across calls.
// rows_ must not be null.
const CacheAddresses& CacheBrowser::Addresses() {
  // The table may have grown since (it is still being read).
  if (!addresses_ || addresses_of_ != rows_->size()) {
    addresses_.emplace(*rows_);
    addresses_of_ = rows_->size();
  }
  return *addresses_;
}

// Qt does not open links itself (setOpenLinks above), so each click ends in a setSource here,
// which loads the target through loadResource and adds it to the history.
void CacheBrowser::Follow(const QUrl& url) {
  if (url.scheme() == QLatin1String(kScheme) && TargetOf(url)) {
    setSource(url);
    return;
  }
  // An address the page's links kept as written: no URI that could be read.
  missing_.push_back(url.toString().toStdString());
  // The address is stored before this call because the page is loaded within it. With three
  // addresses already in missing_, the new one sits at index 3 and is shown as "u3". Entries are
  // not removed while a history may still name them by position.
  setSource(QUrl(QStringLiteral("%1:/u%2").arg(QLatin1String(kScheme)).arg(missing_.size() - 1)));
}

QString CacheBrowser::MissingPage(const std::string& address) {
  // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the address
  // stays text. The address is escaped because the result is read as HTML.
  return QStringLiteral("<h3>%1</h3><p>%2</p>")
      .arg(Tr("Not in the cache").toHtmlEscaped(),
           Tr("%1 is not in this cache. The viewer never goes to the network.")
               .arg(Ansi(address))
               .toHtmlEscaped());
}

// Expects rows_ to be set and `row` to be in range; loadResource checks both before calling.
QString CacheBrowser::PageOf(size_t row) {
  const RecordRow& record = (*rows_)[row];
  // A link can lead to a record whose file is gone; the user then sees the same page as for an
  // address with no record.
  if (!record.HasFile()) return MissingPage(record.url);
  const std::optional<std::string> bytes = ReadHead(record, kMaxPreviewBytes);
  if (!bytes) {
    return QStringLiteral("<p>%1</p>").arg(Tr("The cached file cannot be read.").toHtmlEscaped());
  }
  // The bounds are checked on the raw bytes, before the page is prepared or given to the text
  // browser. A page beyond them is shown as escaped source, its tags visible as text, and only up
  // to kUnrenderedTextBytes.
  if (!PageWithinBounds(*bytes)) {
    return QStringLiteral("<p><i>%1</i></p><pre>%2</pre>")
        .arg(Tr("This page has too many tags or is nested too deeply to be shown as a page; "
                "its first bytes follow as text.")
                 .toHtmlEscaped(),
             Decode(bytes->substr(0, kUnrenderedTextBytes), record).toHtmlEscaped());
  }
  // The page is prepared as bytes and decoded afterwards, so the record's charset still applies.
  // missing_ is the list Follow appends to, so both share one numbering.
  const PreparedPage page = PreparePage(*bytes, record.url, Addresses(), &missing_);
  return Decode(page.bytes, record);
}

// The text browser calls this for the page itself and for the images in it. Whatever it asks for
// is answered from rows_ or missing_, or with nothing.
QVariant CacheBrowser::loadResource(int type, const QUrl& name) {
  if (rows_ == nullptr) return {};
  const std::optional<LinkTarget> target = TargetOf(name);
  if (!target) return {};
  if (type == QTextDocument::HtmlResource) {
    if (!target->in_cache) {
      return target->number < missing_.size() ? MissingPage(missing_[target->number]) : QString();
    }
    return target->number < rows_->size() ? PageOf(target->number) : QString();
  }
  if (type == QTextDocument::ImageResource && target->in_cache && target->number < rows_->size()) {
    const RecordRow& record = (*rows_)[target->number];
    // A page may name any record as an image; one of another kind is not given to the image
    // reader.
    if (KindOf(record) != PreviewKind::kImage) return {};
    QString why;
    // The reason for a failure is dropped: inside a page there is no place to show it, and the
    // image simply gets no data.
    QImage image = ReadImage(record, &why);
    if (!image.isNull()) return image;
  }
  // Style sheets and anything else: nothing.
  return {};
}

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("preview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("previewMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  // With an ignored size policy a long message, like a large image below, does not push the
  // splitter or window to its own size.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  stack_->addWidget(message_);

  image_area_ = new QScrollArea(this);
  image_ = new QLabel(image_area_);
  image_->setObjectName(QStringLiteral("imageView"));
  image_->setAlignment(Qt::AlignCenter);
  image_area_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  image_area_->setWidget(image_);
  // The label fills the area when the image is smaller, which lets it be centred; a larger image
  // gets scroll bars.
  image_area_->setWidgetResizable(true);
  image_area_->setAlignment(Qt::AlignCenter);
  stack_->addWidget(image_area_);

  page_ = new QWidget(this);
  auto* page_layout = new QVBoxLayout(page_);
  page_layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(page_);
  back_->setObjectName(QStringLiteral("back"));
  back_->setArrowType(Qt::LeftArrow);
  back_->setToolTip(Tr("Back"));
  back_->setEnabled(false);
  forward_ = new QToolButton(page_);
  forward_->setObjectName(QStringLiteral("forward"));
  forward_->setArrowType(Qt::RightArrow);
  forward_->setToolTip(Tr("Forward"));
  forward_->setEnabled(false);
  address_ = new QLabel(page_);
  address_->setObjectName(QStringLiteral("pageAddress"));
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long address never widens the window.
  address_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(back_);
  bar->addWidget(forward_);
  bar->addWidget(address_, 1);
  page_layout->addLayout(bar);
  browser_ = new CacheBrowser(page_);
  page_layout->addWidget(browser_, 1);
  stack_->addWidget(page_);
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  // The buttons start disabled and are switched only by these two signals, so they match the
  // browser's history without any state kept here.
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  connect(browser_, &CacheBrowser::Showing, address_, &QLabel::setText);
  connect(browser_, &CacheBrowser::Showing, this, &PreviewPane::Showing);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("textView"));
  text_->setReadOnly(true);
  stack_->addWidget(text_);

  ShowMessage(Tr("Select a record to see its cached file."));
}

// The browser gets the new rows before anything is shown, so that it keeps no pointer to the old
// ones. Show(nullopt) reads no row, which makes null a valid argument.
void PreviewPane::SetRows(const std::vector<RecordRow>* rows) {
  rows_ = rows;
  browser_->SetRows(rows);
  Show(std::nullopt);
}

void PreviewPane::ShowMessage(const QString& text) {
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

// A row past the end is treated like no selection: the hint appears and an empty Showing is sent.
void PreviewPane::Show(std::optional<size_t> row) {
  if (!row || rows_ == nullptr || *row >= rows_->size()) {
    ShowMessage(Tr("Select a record to see its cached file."));
    emit Showing({});
    return;
  }
  const RecordRow& record = (*rows_)[*row];
  // A page tells its address once it is shown.
  if (KindOf(record) != PreviewKind::kPage) emit Showing(Ansi(record.url));
  // The text view is shared by text and hex; without this reset, text shown after a hex dump would
  // keep the fixed-width font.
  text_->setFont(QFont());
  switch (KindOf(record)) {
    case PreviewKind::kNoFile:
      ShowMessage(record.file_present ? Tr("The cached file is not a regular file.")
                                      : Tr("The cached file is not there."));
      return;
    case PreviewKind::kImage: {
      QString why;
      const QImage image = ReadImage(record, &why);
      if (image.isNull()) {
        ShowMessage(why);
        return;
      }
      image_->setPixmap(QPixmap::fromImage(image));
      stack_->setCurrentWidget(image_area_);
      return;
    }
    case PreviewKind::kPage:
      stack_->setCurrentWidget(page_);
      browser_->ShowRow(*row);
      return;
    case PreviewKind::kText:
    case PreviewKind::kHex: {
      // Hex shows the bytes as they are stored, with the content encoding left on, and reads only
      // kHexBytes; text is decoded first and may run to kMaxPreviewBytes.
      const bool hex = KindOf(record) == PreviewKind::kHex;
      const std::optional<std::string> bytes =
          ReadHead(record, hex ? kHexBytes : kMaxPreviewBytes, hex);
      if (!bytes) {
        ShowMessage(Tr("The cached file cannot be read."));
        return;
      }
      if (hex) {
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text_->setPlainText(QString::fromLatin1(HexDump(*bytes)));
      } else {
        text_->setPlainText(Decode(*bytes, record));
      }
      stack_->setCurrentWidget(text_);
      return;
    }
  }
}

}  // namespace zevro::viewer
