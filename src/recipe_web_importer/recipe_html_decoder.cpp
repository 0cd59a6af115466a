/*
 * Decodes the bytes of a fetched page into text, working from the strongest evidence of its
 * charset to the weakest and stopping at the first that gives an answer. decodeRecipeHtml settles
 * the charset name, and decode maps it to strict UTF-8, hand-read UTF-16 or an ICU table. A
 * charset that is named is binding: if it is unsupported or its reader fails, an error is raised
 * and weaker evidence is not tried. A page that names none is read as UTF-8 if that works, else as
 * Windows-1252.
 */
#include "recipe_web_importer/recipe_html_decoder.h"

#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_page_limits.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString strictUtf8(const QByteArray& bytes, bool* ok) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs when the result becomes a QString, so the error flag has a meaning only
  // after this line. Stateless mode makes a sequence cut off at the end an error too.
  QString out = decoder.decode(bytes);
  *ok = !decoder.hasError();
  return out;
}

QString requireUtf8(const QByteArray& bytes) {
  bool ok = false;
  QString out = strictUtf8(bytes, &ok);
  if (!ok) throw RecipeImportFormatError(u"Invalid UTF-8 HTML"_s);
  return out;
}

// Legacy charsets through ICU; bytes outside a table become the substitution character.
QString icuDecode(const QByteArray& bytes, const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(name, &status), ucnv_close);
  if (U_FAILURE(status)) throw RecipeImportFormatError(u"Unsupported HTML charset: "_s + QLatin1StringView(name));
  QString out;
  out.resize(bytes.size() * 2 + 16);
  // Clears a warning that ucnv_open may have left, so that the check below judges the conversion
  // alone.
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) throw RecipeImportFormatError(u"HTML charset conversion failed: "_s + QLatin1StringView(name));
  out.truncate(n);
  return out;
}

// Joins byte pairs into UTF-16 units: 41 00 is the letter A in little-endian order, 00 41 in
// big-endian.
QString utf16(const QByteArray& bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) throw RecipeImportFormatError(u"Truncated UTF-16 HTML"_s);
  QString out;
  out.reserve(bytes.size() / 2);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes.at(i));
    const auto b = static_cast<unsigned char>(bytes.at(i + 1));
    out.append(QChar(bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a)));
  }
  // decodeRecipeHtml cuts the mark off itself, except under a forced encoding, where it still
  // arrives here.
  if (out.startsWith(QChar(0xFEFF))) out.remove(0, 1);
  return out;
}

}  // namespace

namespace RecipeHtmlDecoding {

std::optional<QString> charsetOf(const QString& text) {
  static const QRegularExpression re(uR"(charset\s*=\s*["']?([^\s;"'>]+))"_s,
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

QString decode(const QByteArray& bytes, const QString& name) {
  const QString key = name.trimmed().toLower();
  if (key == u"utf-8"_s || key == u"utf8"_s) return requireUtf8(bytes);
  // Latin-1 and ASCII pages are read as Windows-1252, which agrees on the printable characters and
  // adds others, such as the curly quote at 0x93.
  if (key == u"ascii"_s || key == u"us-ascii"_s || key == u"latin1"_s || key == u"iso-8859-1"_s ||
      key == u"windows-1252"_s)
    return icuDecode(bytes, "windows-1252");
  if (key == u"gb2312"_s || key == u"gbk"_s) return icuDecode(bytes, "GBK");
  if (key == u"big5"_s) return icuDecode(bytes, "Big5");
  if (key == u"utf-16"_s || key == u"utf-16le"_s) return utf16(bytes, false);
  if (key == u"utf-16be"_s) return utf16(bytes, true);
  throw RecipeImportFormatError(u"Unsupported HTML charset: "_s + name);
}

}  // namespace RecipeHtmlDecoding

QString decodeRecipeHtml(const QByteArray& body, const std::optional<QString>& contentType,
                         const std::optional<QString>& forcedEncoding) {
  using namespace RecipeHtmlDecoding;
  if (forcedEncoding) return decode(body, *forcedEncoding);
  if (body.size() >= 3 && body.startsWith("\xEF\xBB\xBF")) return requireUtf8(body.mid(3));
  if (body.size() >= 2 && body.startsWith("\xFF\xFE")) return decode(body.mid(2), u"utf-16le"_s);
  if (body.size() >= 2 && body.startsWith("\xFE\xFF")) return decode(body.mid(2), u"utf-16be"_s);
  if (const auto cs = charsetOf(contentType.value_or(QString()))) return decode(body, *cs);
  std::unique_ptr<HtmlDocument> head;
  try {
    // Latin-1 turns each byte into one character and cannot fail, so ASCII markup is readable
    // before the real charset is known.
    head = std::make_unique<HtmlDocument>(QString::fromLatin1(body.left(4096)));
  } catch (const RecipePageTooComplex&) {
    // A start this deep names no charset that counts; the full parse refuses the page later.
  }
  if (head) {
    for (const HtmlNode meta : head->select(u"meta"_s)) {
      if (const auto cs = head->attribute(meta, u"charset"_s)) return decode(body, *cs);
      const auto equiv = head->attribute(meta, u"http-equiv"_s);
      if (equiv && equiv->compare(u"content-type"_s, Qt::CaseInsensitive) == 0) {
        if (const auto cs = charsetOf(head->attribute(meta, u"content"_s).value_or(QString())))
          return decode(body, *cs);
      }
    }
  }
  bool ok = false;
  // Nothing was declared, so a failure here is no error and leads to the single-byte table.
  QString text = strictUtf8(body, &ok);
  if (ok) return text;
  return icuDecode(body, "windows-1252");
}
