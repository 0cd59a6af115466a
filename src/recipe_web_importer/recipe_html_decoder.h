#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Turns the body bytes of a page into text: forced encoding, byte order mark, content-type
// header, meta declarations, then UTF-8 or Windows-1252. Throws RecipeImportFormatError when
// the bytes do not decode in the chosen charset or the charset is not supported.
QString decodeRecipeHtml(const QByteArray& body, const std::optional<QString>& contentType,
                         const std::optional<QString>& forcedEncoding);

namespace RecipeHtmlDecoding {
// The charset named in a content-type text, or none.
std::optional<QString> charsetOf(const QString& text);
// Decodes the bytes with one of the supported charset names.
QString decode(const QByteArray& bytes, const QString& name);
}  // namespace RecipeHtmlDecoding
