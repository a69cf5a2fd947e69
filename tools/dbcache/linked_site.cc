/*
 * Builds a fixed set of web documents in memory, each with its address, content type, extension
 * and bytes, and hands them out as one shared constant list. LinkedSite puts the list together on
 * its first call: the HTML goes through Page, which gives it CR LF line ends, and the images come
 * from SolidGif, which encodes a GIF from a size and a colour. No file, clock or random source is
 * read, so the bytes are the same on every run. Later calls return the same list, so references
 * into it stay good.
 */
#include "tools/dbcache/linked_site.h"

#include <cstdint>

namespace zevro::dbcache {
namespace {

// Puts a CR before each LF, so "a\nb" becomes a, CR, LF, b. The body must come with bare LFs,
// since a CR LF would turn into CR CR LF; the style sheet, the script and the text file are
// written with \r\n and so do not pass through here.
std::string Page(std::string_view body) {
  std::string page;
  for (const char c : body) {
    if (c == '\n') page += '\r';
    page += c;
  }
  return page;
}

// Low byte first, as GIF stores its numbers: 300 (0x012C) gives 2C 01. Bits above the lowest 16
// are dropped, so a width or height must stay within 65535 for the header to agree with the pixel
// data.
void PutLittleEndian16(unsigned value, std::string* out) {
  *out += static_cast<char>(value & 0xFF);
  *out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

// Every pixel has colour index 0, the first entry of the colour table, so the compressed data
// depends on the size alone and the colour appears only in the table.
std::string SolidGif(unsigned width, unsigned height, unsigned char red, unsigned char green,
                     unsigned char blue) {
  std::string gif = "GIF89a";
  PutLittleEndian16(width, &gif);
  PutLittleEndian16(height, &gif);
  gif += '\x80';  // a global colour table of two colours
  // The background colour index and the pixel aspect ratio, both 0. They are appended as
  // characters because a "\0" literal would count as an empty string.
  gif += '\0';
  gif += '\0';
  gif += static_cast<char>(red);
  gif += static_cast<char>(green);
  gif += static_cast<char>(blue);
  // The second table entry, black. No pixel uses it, but a GIF colour table has at least two
  // entries.
  gif += std::string(3, '\0');
  // The image descriptor: position 0,0 and the full size. The zero byte after the size means no
  // colour table of its own and no interlacing.
  gif += '\x2C';
  PutLittleEndian16(0, &gif);
  PutLittleEndian16(0, &gif);
  PutLittleEndian16(width, &gif);
  PutLittleEndian16(height, &gif);
  gif += '\0';
  // LZW with a minimum code size of 2: clear code 4, end code 5, codes of 3
  // bits. A clear code before every two pixels keeps the code size at 3.
  constexpr unsigned kClear = 4;
  constexpr unsigned kEnd = 5;
  constexpr unsigned kCodeBits = 3;
  std::string data;
  uint32_t bits = 0;
  unsigned count = 0;
  // Packs codes from the lowest bit up, leaving at most 7 bits waiting between calls. Two pixels
  // give the codes 4, 0, 0, 5: the first three fill 9 bits and send out 04, and the 5, shifted
  // past the one bit left over, becomes the final byte 0A.
  auto put = [&](unsigned code) {
    bits |= code << count;
    count += kCodeBits;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  // Widened before the multiplication, which could overflow in 32 bits.
  const uint64_t pixels = uint64_t{width} * height;
  for (uint64_t i = 0; i < pixels; ++i) {
    // After a clear code the first pixel adds no table entry and the second adds code 6. A third
    // would add code 7, and a decoder would then go on reading 4-bit codes.
    if (i % 2 == 0) put(kClear);
    put(0);
  }
  put(kEnd);
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  gif += '\x02';
  // A block's length is a single byte, hence the 255. The 40 x 20 logo takes 1201 codes (400
  // clears, 800 pixels, one end), which is 3603 bits or 451 bytes, cut into blocks of 255 and 196.
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  // An empty block ends the image data; the byte after it ends the file.
  gif += '\0';
  gif += '\x3B';
  return gif;
}

const std::vector<SiteDocument>& LinkedSite() {
  // Raw literals take no escapes, so a byte such as \xE9 stands in an ordinary literal between two
  // raw ones. Literals are also split after a hex escape when the next letter is a hex digit:
  // "\xDF" "e" would otherwise read as one longer escape. Each HTML page carries its own "doc:"
  // comment to tell it from the others, though some marks begin others, as doc:kaart does
  // doc:kaart-ams.
  static const std::vector<SiteDocument> site = {
      {"http://www.gids.example/", "text/html", "HTM", Page(R"p(<HTML>
<HEAD><TITLE>Reisgids</TITLE></HEAD>
<!-- doc:frames -->
<FRAMESET COLS="180,*">
<FRAME SRC="gids/menu.htm" NAME="menu">
<FRAME SRC=gids/welkom.htm NAME="hoofd">
<NOFRAMES><BODY><A HREF="gids/welkom.htm">Zonder frames</A></BODY></NOFRAMES>
</FRAMESET>
</HTML>
)p")},
      {"http://www.gids.example/gids/menu.htm", "text/html", "HTM", Page(R"p(<HTML>
<HEAD><TITLE>Menu</TITLE>
<BASE HREF="http://www.gids.example/gids/steden/" TARGET="hoofd">
</HEAD>
<BODY BGCOLOR="#FFFFCC">
<!-- doc:menu -->
<A HREF="amsterdam.htm">Amsterdam</A><BR>
<A HREF="../welkom.htm">Welkom</A><BR>
<A HREF="/gids/kaart.htm?stad=ams&amp;taal=nl">Kaart</A><BR>
<A HREF="utrecht.htm">Utrecht</A><BR>
<A HREF="http://www.elders.example/">Elders</A><BR>
<A HREF="javascript:history.back()">Terug</A><BR>
<A HREF="mailto:gids@gids.example">Schrijf ons</A>
</BODY>
</HTML>
)p")},
      {"http://www.gids.example/gids/welkom.htm", "text/html", "HTM",
       Page(R"p(<HTML>
<HEAD><TITLE>Welkom in de gids</TITLE>
<LINK REL=stylesheet HREF="stijl.css">
<SCRIPT LANGUAGE="JavaScript" SRC="menu.js"></SCRIPT>
</HEAD>
<BODY BACKGROUND="plaatjes/achtergrond.gif" TEXT="#000000">
<!-- doc:welkom -->
<A NAME="boven"></A>
<CENTER><IMG SRC="plaatjes/logo.gif" WIDTH=40 HEIGHT=20 USEMAP="#kaart" ALT="Logo"></CENTER>
<MAP NAME="kaart">
<AREA SHAPE=rect COORDS="0,0,20,20" HREF="steden/amsterdam.htm#centrum">
<AREA SHAPE=rect COORDS="20,0,40,20" HREF="steden/rotterdam.htm">
</MAP>
<P>Zie <A HREF=steden/amsterdam.htm>Amsterdam</a> en
<a href='http://WWW.GIDS.EXAMPLE/gids/kaart.htm?stad=ams&amp;taal=nl'>de kaart</A>.
<TABLE BACKGROUND="plaatjes/achtergrond.gif"><TR><TD><IMG SRC="/gids/plaatjes/caf)p"
            "\xE9"
            R"p(.gif" ALT="Caf)p"
            "\xE9"
            R"p(">
<TD><FONT SIZE=+1><B>Nieuw: <A HREF="nieuws.htm">nieuws</B></A>
</TABLE>
<P><A HREF="kaart.htm">Alle kaarten</A> - <A HREF="steden/onbekend.htm">Onbekend</A> -
<A HREF="#boven">Naar boven</A> - <A HREF="http://www.elders.example/plaatje.gif">Elders</A>
</BODY>
</HTML>
)p")},
      {"http://www.gids.example/gids/steden/amsterdam.htm", "text/html", "HTM", Page(R"p(<HTML>
<HEAD><TITLE>Amsterdam</TITLE></HEAD>
<BODY>
<!-- doc:amsterdam -->
<H1><A NAME="centrum">Amsterdam</A></H1>
<IMG SRC="../plaatjes/logo.gif" ALT="Logo">
<P><A HREF="../welkom.htm">Terug naar welkom</A>
</BODY>
</HTML>
)p")},
      {"http://www.gids.example/gids/kaart.htm?stad=ams&taal=nl", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Kaart van Amsterdam</TITLE></HEAD>
<BODY><!-- doc:kaart-ams --><P>De kaart van Amsterdam.</BODY></HTML>
)p")},
      {"http://www.gids.example/gids/kaart.htm", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Alle kaarten</TITLE></HEAD>
<BODY><!-- doc:kaart --><P>Alle kaarten.</BODY></HTML>
)p")},
      {"http://www.gids.example/gids/nieuws.htm", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Nieuws</TITLE></HEAD>
<BODY><!-- doc:nieuws --><P>Nieuws uit de gids.</BODY></HTML>
)p")},
      {"http://www.gids.example/gids/WELKOM.HTM", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Oud welkom</TITLE></HEAD>
<BODY><!-- doc:welkom-hoofdletters --><P>Het oude welkom.</BODY></HTML>
)p")},
      {"http://www.gids.example/gids/", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Inhoud van de gids</TITLE></HEAD>
<BODY><!-- doc:gids-map --><P><A HREF="welkom.htm">Welkom</A></BODY></HTML>
)p")},
      {"http://www.gids.example/gids", "text/html", "HTM",
       Page(R"p(<HTML><HEAD><TITLE>Gids</TITLE></HEAD>
<BODY><!-- doc:gids --><P><A HREF="gids/welkom.htm">Welkom</A></BODY></HTML>
)p")},
      {"http://www.gids.example/gids/plaatjes/logo.gif", "image/gif", "GIF",
       SolidGif(40, 20, 0x20, 0x60, 0xC0)},
      {"http://www.gids.example/gids/plaatjes/achtergrond.gif", "image/gif", "GIF",
       SolidGif(8, 8, 0xFF, 0xF8, 0xE0)},
      {"http://www.gids.example/gids/plaatjes/caf\xE9.gif", "image/gif", "GIF",
       SolidGif(16, 16, 0xC0, 0x40, 0x20)},
      {"http://www.gids.example/gids/stijl.css", "text/css", "CSS",
       "/* doc:stijl */\r\nbody { font-family: serif; }\r\n"},
      {"http://www.gids.example/gids/menu.js", "application/x-javascript", "JS",
       "/* doc:menu-js */\r\nvar gids = 1;\r\n"},
      {"http://www.gids.example/gids/cafe.htm", "text/html", "HTM",
       Page("<HTML>\n<HEAD><TITLE>Caf\xE9 de Gids</TITLE>\n"
            "<STYLE>.stijlwoord { color: red }</STYLE>\n"
            "<SCRIPT LANGUAGE=\"JavaScript\"><!--\nvar scriptwoord = \"verborgen\";\n// "
            "--></SCRIPT>\n"
            "</HEAD>\n<BODY>\n<!-- doc:cafe commentaarwoord -->\n"
            "<H1>CAF\xC9 &amp; Stra&szlig;e</H1>\n"
            "<P>In het caf&eacute; aan de Stra\xDF"
            "e drinkt men <B>koffie</B>,<I>thee</I> en\n"
            "<A HREF=\"welkom.htm\">w&#233;lkom</A>-bier bij <FONT COLOR=red>Amster</FONT>dam.\n"
            "<P>Een \x8Cuvre en een \x9Cuvre, een \x8Akoda, L'HA\x9F-LES-ROSES, \xC6r\xF8,\n"
            "\xD8resund, Jo\xE3o en na\xEF"
            "ef; \x93"
            "aanhalingstekens\x94 voor \x80 5,-.\n"
            "<TABLE><TR><TD>cel<TD>rij</TABLE>voor<BR>beeld\n"
            "<P><IMG SRC=\"plaatjes/logo.gif\" ALT=\"Fietsenstalling\">\n"
            "<NOSCRIPT>zonderscript</NOSCRIPT>\n</BODY>\n</HTML>\n")},
      {"http://www.gids.example/gids/zurich.htm", "text/html", "HTM",
       Page("<HTML><HEAD><TITLE>Z\xC3\xBCrich</TITLE></HEAD>\n<BODY><!-- doc:zurich -->\n"
            "<P>Gr\xC3\xBC\xC3\x9F"
            "e aus Z\xC3\xBCrich, \xC5\x81\xC3\xB3"
            "d\xC5\xBA en "
            "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.</BODY></HTML>\n"),
       "utf-8"},
      {"http://www.gids.example/gids/lees.txt", "text/plain", "TXT",
       "Leesmij van de gids: cr\xE8"
       "me br\xFBl\xE9"
       "e, tekstbestand <B>zonder</B> opmaak.\r\n"},
  };
  return site;
}

}  // namespace zevro::dbcache
