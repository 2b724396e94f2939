/*
 * Builds pages of halftoned planes from a parsed stream. ForEachPlanePage walks the items
 * ParseStream returns, remembers the compression in force and hands decoded planes and vertical
 * moves to a PageBuilder. The builder gathers planes into a row and rows into a page, and turns
 * them into flat zero-filled buffers when a form feed or the end of the stream closes the page.
 * The callback therefore sees whole pages, in stream order.
 */
#include "tools/pcldecode/PCLPlanes.h"

#include <algorithm>
#include <string>

#include "tools/pcldecode/PCLStreamListing.h"

namespace pcldecode {
namespace {

// A whole number after an optional '+'; DecodeError for anything else.
std::size_t RowCount(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  if (i == text.size()) throw DecodeError("a vertical move without a row count");
  std::size_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      throw DecodeError("a vertical move by \"" + text + "\" rows");
    }
    value = value * 10 + static_cast<std::size_t>(text[i] - '0');
    // Tested after every digit, so a long digit string is refused before value can overflow.
    if (value > (std::size_t{1} << 24)) throw DecodeError("a vertical move of too many rows");
  }
  return value;
}

// The bytes that method 2 data decodes to (trailing zero bytes are not
// carried, so this may be shorter than the plane).
std::vector<std::uint8_t> Mode2Plane(const std::vector<std::uint8_t>& data) {
  // DecodeMode2 takes its row width from the vector's size, so a first pass adds up the output. A
  // control of 2 stands for 3 literal bytes and advances by 4; a control of -3 for 4 copies of one
  // byte and advances by 2. Truncated data passes here and makes DecodeMode2 throw.
  std::size_t length = 0;
  for (std::size_t i = 0; i < data.size();) {
    const auto control = static_cast<std::int8_t>(data[i]);
    if (control == -128) {
      i += 1;
    } else if (control >= 0) {
      length += std::size_t(control) + 1;
      i += std::size_t(control) + 2;
    } else {
      length += std::size_t(1 - control);
      i += 2;
    }
  }
  std::vector<std::uint8_t> plane(length);
  DecodeMode2(data.data(), data.size(), plane);
  return plane;
}

class PageBuilder {
 public:
  PageBuilder(std::size_t width, const std::function<void(const PlanePage&)>& page)
      : fPlaneBytes((width + 7) / 8), fPage(page) {}

  // A raster start is enough to make a page, even one of height 0.
  void Open() { fOpen = true; }

  void Plane(std::vector<std::uint8_t> plane, bool lastOfRow) {
    fOpen = true;
    // Without this check a long plane would spill into the next row's slot when End copies it.
    if (fPlaneBytes > 0 && plane.size() > fPlaneBytes) {
      throw DecodeError("page " + std::to_string(fNumber + 1) + " row " +
                        std::to_string(fRows.size()) + ": a plane of " +
                        std::to_string(plane.size()) + " bytes, longer than " +
                        std::to_string(fPlaneBytes));
    }
    fRow.push_back(std::move(plane));
    if (lastOfRow) EndRow();
  }

  void Skip(std::size_t rows) {
    fOpen = true;
    // Planes not yet closed by a `W` become a row of their own above the blank ones.
    EndRow();
    fRows.resize(fRows.size() + rows);
  }

  void End() {
    EndRow();
    // A form feed as the stream's last byte gives no extra empty page.
    if (!fOpen) return;
    PlanePage page;
    page.number = ++fNumber;
    page.height = fRows.size();
    std::size_t count = 0;
    for (const auto& row : fRows) count = std::max(count, row.size());
    page.planeBytes.assign(count, fPlaneBytes);
    if (fPlaneBytes == 0) {
      for (const auto& row : fRows)
        for (std::size_t i = 0; i < row.size(); ++i)
          page.planeBytes[i] = std::max(page.planeBytes[i], row[i].size());
    }
    for (std::size_t i = 0; i < count; ++i) {
      // Blank rows, missing planes and the tail of short planes stay zero, as the copy below
      // covers just the bytes that were sent.
      page.planes.emplace_back(page.height * page.planeBytes[i], 0);
      for (std::size_t y = 0; y < page.height; ++y) {
        if (i < fRows[y].size()) {
          std::copy(fRows[y][i].begin(), fRows[y][i].end(),
                    page.planes[i].begin() + static_cast<std::ptrdiff_t>(y * page.planeBytes[i]));
        }
      }
    }
    // The page is a local, so the callback must copy whatever it wants to keep.
    fPage(page);
    fRows.clear();
    fOpen = false;
  }

 private:
  void EndRow() {
    // Lets Skip and End call this at any point without adding a blank row.
    if (fRow.empty()) return;
    fRows.push_back(std::move(fRow));
    fRow.clear();
  }

  std::size_t fPlaneBytes;  // 0: per plane, the longest row
  const std::function<void(const PlanePage&)>& fPage;
  std::vector<std::vector<std::vector<std::uint8_t>>> fRows;  // row → planes
  std::vector<std::vector<std::uint8_t>> fRow;                // planes of the row being read
  bool fOpen = false;
  std::size_t fNumber = 0;
};

}  // namespace

void ForEachPlanePage(const std::uint8_t* data, std::size_t size, std::size_t width,
                      const std::function<void(const PlanePage&)>& page) {
  PageBuilder builder(width, page);
  // Lasts across rows, rasters and pages until the next `*b…M`.
  int level = 0;
  for (const StreamItem& item : ParseStream(data, size, true)) {
    if (item.kind == StreamItem::kText) {
      for (char c : item.text) {
        if (c == '\f') builder.End();
      }
      continue;
    }
    if (item.kind != StreamItem::kEscape) continue;
    for (const StreamItem::Parameter& parameter : item.parameters) {
      const char c = Lower(parameter.character);
      if (item.text == "*r" && c == 'a') {
        builder.Open();
      } else if (item.text == "*b" && c == 'm') {
        if (parameter.value != "0" && parameter.value != "2") {
          throw DecodeError("compression " + parameter.value + " for halftoned planes");
        }
        level = parameter.value == "2" ? 2 : 0;
      } else if (item.text == "*b" && (c == 'v' || c == 'w')) {
        std::vector<std::uint8_t> plane;
        // A plane of 0 bytes is still added, or the planes after it would move up one place in the
        // row.
        if (!parameter.data.empty()) {
          plane = level == 2 ? Mode2Plane(parameter.data) : parameter.data;
        }
        builder.Plane(std::move(plane), c == 'w');
      } else if ((item.text == "*p" || item.text == "*b") && c == 'y') {
        builder.Skip(RowCount(parameter.value));
      }
    }
  }
  builder.End();
}

}  // namespace pcldecode
