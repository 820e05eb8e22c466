#include "FormatBytes.h"

#include <cmath>

namespace quillory {

using namespace Qt::StringLiterals;

QString formatBytes(qint64 bytes) {
    static const char16_t *const units[] = {u"B", u"KB", u"MB", u"GB", u"TB"};
    double value = std::fabs(static_cast<double>(bytes));
    int unit = 0;
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    const int digits = (unit < 2 || value >= 100) ? 0 : value >= 10 ? 1 : 2;
    const quint64 scale = digits == 2 ? 100 : digits == 1 ? 10 : 1;

    // Fixed notation rounds the double's exact binary value, a tie going to the
    // larger value. value = mantissa * 2^-shift exactly, so value * scale is
    // split into whole and remainder in integers: no product is rounded before
    // the tie is decided.
    int exponent = 0;
    const quint64 mantissa = quint64(std::ldexp(std::frexp(value, &exponent), 53));
    const int shift = 53 - exponent;  // 0 < value < 2^24 here, so 29 <= shift <= 53
    const quint64 scaled = mantissa * scale;  // < 2^60
    const quint64 whole = scaled >> shift;
    const quint64 remainder = scaled - (whole << shift);
    const quint64 rounded = whole + (remainder >= (quint64(1) << (shift - 1)) ? 1 : 0);

    QString text = bytes < 0 ? u"-"_s : QString();
    text += QString::number(rounded / scale);
    if (digits > 0) text += u'.' + QString::number(rounded % scale).rightJustified(digits, u'0');
    return text + u' ' + QString::fromUtf16(units[unit]);
}

}  // namespace quillory
