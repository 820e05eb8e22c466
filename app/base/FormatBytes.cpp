#include "FormatBytes.h"

#include <cmath>

namespace quillory {

using namespace Qt::StringLiterals;

QString formatBytes(qint64 bytes) {
    static const char16_t *const units[] = {u"B", u"KB", u"MB", u"GB", u"TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    const int digits = (unit < 2 || value >= 100) ? 0 : value >= 10 ? 1 : 2;
    // Fixed notation rounds the exact binary value; an exact tie goes to the larger value.
    const double scaled = value * std::pow(10.0, digits);
    if (scaled - std::floor(scaled) == 0.5) value = (std::floor(scaled) + 1) / std::pow(10.0, digits);
    return QString::number(value, 'f', digits) + u' ' + QString::fromUtf16(units[unit]);
}

}  // namespace quillory
