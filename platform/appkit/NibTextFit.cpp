#include "platform/appkit/NibTextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextLayout>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/appkit/NibKeys.h"
#include "platform/appkit/QtGraphics.h"
#include "platform/foundation/PlistValue.h"

namespace orv::appkit {

namespace {

using nib::Dict;

// The family the check measures in, at the size Qt gives the widget.
QFont Measured(const QWidget& widget) {
  QFont font = widget.font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  return font;
}

class Checker {
 public:
  explicit Checker(std::string nib) : fNib(std::move(nib)) {}

  void Walk(const PlistValue& value) {
    const Dict* d = value.AsDictionary();
    if (!d) return;
    Check(*d);
    for (const char* key : {"subviews"}) {
      const PlistValue* list = d->Find(key);
      if (list && list->AsArray()) {
        for (const PlistValue& v : *list->AsArray()) Walk(v);
      }
    }
    if (const PlistValue* doc = d->Find("document")) Walk(*doc);
    if (const PlistValue* tabs = d->Find("tabs"); tabs && tabs->AsArray()) {
      for (const PlistValue& tab : *tabs->AsArray()) {
        const Dict* td = tab.AsDictionary();
        if (const PlistValue* view = td ? td->Find("view") : nullptr) Walk(*view);
      }
    }
  }

  std::vector<TextMisfit> misfits;

 private:
  void Check(const Dict& d) {
    const std::string* cls = nib::Str(d, "class");
    if (!cls) return;
    const std::optional<NSRect> rect = nib::RectOf(d, "frame");
    if (!rect) return;
    const QRect frame(0, 0, int(rect->size.width), int(rect->size.height));
    std::string text;
    QRect room;
    const QFont* font = nullptr;
    if (*cls == "NSButton") {
      if (const std::string* t = nib::Str(d, "title")) text = *t;
      if (text.empty()) return;
      const int type = int(nib::Num(d, "buttonType").value_or(0));
      QStyleOptionButton option;
      option.rect = frame;
      option.text = QString::fromStdString(text);
      if (type == 3) {
        option.initFrom(&fCheck);
        option.rect = frame;
        room = fCheck.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &fCheck);
        font = &fCheckFont;
      } else if (type == 4) {
        option.initFrom(&fRadio);
        option.rect = frame;
        room = fRadio.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &fRadio);
        font = &fRadioFont;
      } else {
        option.initFrom(&fPush);
        option.rect = frame;
        room = fPush.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &fPush);
        font = &fPushFont;
      }
    } else if (*cls == "NSTextField") {
      if (nib::Flag(d, "editable", false)) return;
      const std::string* s = nib::Str(d, "string");
      const std::string* t = nib::Str(d, "title");
      text = s && !s->empty() ? *s : t ? *t : std::string();
      if (text.empty()) return;
      room = frame;  // a label has no frame nor margin
      font = &fLabelFont;
    } else if (*cls == "NSBox") {
      if (const std::string* t = nib::Str(d, "title")) text = *t;
      if (text.empty()) return;
      QStyleOptionGroupBox option;
      option.initFrom(&fBox);
      option.rect = frame;
      option.text = QString::fromStdString(text);
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect label = fBox.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, &fBox);
      // The title begins after its indent and ends before the same on the
      // right, in a row as high as the label's.
      const int indent = std::max(label.left(), 0);
      room = QRect(indent, 0, frame.width() - 2 * indent, std::max(label.height(), 0));
      font = &fBoxFont;
    } else {
      return;
    }
    const QFontMetricsF metrics(*font);
    const bool wraps = font == &fLabelFont && LabelWraps(metrics.height(), room.height());
    double width = 0;
    int lines = 0;
    for (const QString& paragraph : QString::fromStdString(text).split(QLatin1Char('\n'))) {
      if (!wraps) {
        width = std::max(width, metrics.horizontalAdvance(paragraph));
        ++lines;
        continue;
      }
      // As the label lays it out: at word boundaries, a word longer than
      // the width left as wide as it is.
      QTextLayout layout(paragraph, *font);
      QTextOption option;
      option.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        width = std::max(width, line.naturalTextWidth());
        ++lines;
      }
      layout.endLayout();
    }
    const double height = (lines - 1) * metrics.lineSpacing() + metrics.height();
    if (width > room.width() || height > room.height()) {
      const std::string* name = nib::Str(d, "name");
      TextMisfit m;
      m.nib = fNib;
      m.control = name ? *name : *cls + " \"" + text + "\"";
      m.text = text;
      m.width = width;
      m.height = height;
      m.roomWidth = room.width();
      m.roomHeight = room.height();
      misfits.push_back(std::move(m));
    }
  }

  std::string fNib;
  QPushButton fPush;
  QCheckBox fCheck;
  QRadioButton fRadio;
  QLabel fLabel;
  QGroupBox fBox;
  QFont fPushFont = Measured(fPush), fCheckFont = Measured(fCheck), fRadioFont = Measured(fRadio),
        fLabelFont = Measured(fLabel), fBoxFont = Measured(fBox);
};

}  // namespace

std::string TextMisfit::Describe() const {
  char sizes[128];
  std::snprintf(sizes, sizeof sizes, " needs %.1f x %.1f, has %.0f x %.0f", width, height,
                roomWidth, roomHeight);
  std::string out = nib;
  out.append(": ").append(control).append(": \"").append(text).append("\"").append(sizes);
  return out;
}

TextFitResult CheckNibTextFits(const std::string& path) {
  TextFitResult result;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    result.error = path + ": measuring needs the Qt backend's application";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = path + ": cannot be read";
    return result;
  }
  NSData bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<PlistValue> root = PlistValue::FromPropertyListData(bytes);
  const Dict* top = root ? root->AsDictionary() : nullptr;
  const PlistValue* objects = top ? top->Find("objects") : nullptr;
  if (!objects || !objects->AsArray()) {
    result.error = path + ": not a nib's property list";
    return result;
  }
  Checker checker(std::filesystem::path(path).filename().string());
  for (const PlistValue& object : *objects->AsArray()) checker.Walk(object);
  result.misfits = std::move(checker.misfits);
  return result;
}

}  // namespace orv::appkit
