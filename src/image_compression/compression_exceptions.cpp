/*
 * Turns a caught error into text, trying the package's own type first so its type name survives.
 */
#include "image_compression/compression_exceptions.h"

// The pointer must hold an exception, since rethrowing a null one is undefined.
QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ImageCompressionException& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return u"Unknown error"_s;
  }
}
