/*
 * Turns numbers into text, the plain formatter in short %g form and the number formatter with
 * fixed decimals and the locale's separator. The latter falls back on the former for an empty
 * format, an infinity or a NaN.
 */
#include "platform/appkit/NSFormatter.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The base accepts whatever is typed and clears any earlier error text.
bool NSFormatter::IsPartialStringValid(const std::string&, NSRange, const std::string&, NSRange,
                                       std::string* error) {
  if (error) error->clear();
  return true;
}

std::string NSFormatter::StringForDouble(double value) const {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

char NSNumberFormatter::DecimalSeparator() {
  // The first variable that is set and not empty decides; later ones are not consulted.
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale = value;
    // Cuts encoding and modifier: de_DE.UTF-8 becomes de_DE.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return '.';
    const QString point = QLocale(QString::fromStdString(locale)).decimalPoint();
    // The answer is a single char, so a longer or non-ASCII separator gives way to a point.
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? char(point.at(0).unicode()) : '.';
  }
  return '.';
}

std::string NSNumberFormatter::StringForDouble(double value) const {
  const std::size_t point = fFormat.find('.');
  if (fFormat.empty() || !std::isfinite(value)) return NSFormatter::StringForDouble(value);
  // As many decimals as the format has zeros after its point.
  int decimals = 0;
  if (point != std::string::npos) {
    // Counting stops at the first character that is not a zero: "0.00" gives 2, "0.0#" gives 1.
    // With "0.00", 2.5 is shown as 2.50, or 2,50 where the separator is a comma.
    while (point + 1 + std::size_t(decimals) < fFormat.size() &&
           fFormat[point + 1 + std::size_t(decimals)] == '0') {
      ++decimals;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  if (const std::size_t at = shown.find('.'); at != std::string::npos) {
    shown[at] = DecimalSeparator();
  }
  return shown;
}
