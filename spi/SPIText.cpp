/*
 * Converts between UTF-8 std::string and UTF-16 std::u16string, going through QString both ways.
 */
#include "SPIText.h"

#include <QString>

std::u16string ToUtf16(const std::string& Text) { return QString::fromStdString(Text).toStdU16String(); }

std::string FromUtf16(const std::u16string& Text) { return QString::fromStdU16String(Text).toStdString(); }
