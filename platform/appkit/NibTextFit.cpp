/*
 * Finds control texts too large for the room their Qt widgets leave them. CheckNibTextFits reads a
 * nib's property list and walks its dictionaries, while CheckViewTextFits walks live views; both
 * feed Measure, which asks Room for the space the style grants and records a misfit when the text
 * exceeds it. Checker owns one sample widget of each kind to query the style with, so a
 * QApplication must exist before it is built, and both entry points test for one first.
 */
#include "platform/appkit/NibTextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextLayout>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NibKeys.h"
#include "platform/appkit/QtGraphics.h"
#include "platform/foundation/PlistValue.h"

namespace orv::appkit {

namespace {

using nib::Dict;

// The family the check measures in, at the size Qt gives the widget.
QFont Measured(const QWidget& widget) {
  // Fixing the family keeps the results independent of the desktop's chosen font, while size and
  // weight still follow the widget.
  QFont font = widget.font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  return font;
}

// The sample widgets are never shown or resized; they supply a style, a state and a font, and each
// measurement passes its own rectangle.
class Checker {
 public:
  explicit Checker(std::string nib) : fNib(std::move(nib)) {}

  // Checks a dictionary, then descends through each key that can hold views. Anything that is not
  // a dictionary is passed over silently, since reporting a malformed nib is the loader's task.
  // The "hidden" key is not consulted, so hidden controls are measured too.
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

  // In the order visited, a parent before its children.
  std::vector<TextMisfit> misfits;

 private:
  // What a control shows: its kind, its texts (each measured alone) and its
  // frame's size.
  enum class Kind { kPush, kCheck, kRadio, kLabel, kBox, kPopUp };

  // Without a class or a frame of four numbers there is nothing to measure against, but Walk still
  // goes on to the children.
  void Check(const Dict& d) {
    const std::string* cls = nib::Str(d, "class");
    if (!cls) return;
    const std::optional<NSRect> rect = nib::RectOf(d, "frame");
    if (!rect) return;
    const std::string* name = nib::Str(d, "name");
    // Called only when a misfit is found. A control without a name is described by class and text,
    // as in NSButton "Save".
    const auto named = [&](const std::string& text) {
      return name ? *name : *cls + " \"" + text + "\"";
    };
    if (*cls == "NSButton") {
      const std::string* t = nib::Str(d, "title");
      const int type = int(nib::Num(d, "buttonType").value_or(0));
      Measure(ButtonKind(type), t ? *t : std::string(), rect->size, named);
    } else if (*cls == "NSTextField") {
      // Only fixed labels are measured; what an editable field holds is the user's to change.
      if (nib::Flag(d, "editable", false)) return;
      const std::string* s = nib::Str(d, "string");
      const std::string* t = nib::Str(d, "title");
      // A string that is not empty wins over the title, the same choice CheckView makes for a live
      // field.
      Measure(Kind::kLabel, s && !s->empty() ? *s : t ? *t : std::string(), rect->size, named);
    } else if (*cls == "NSBox") {
      const std::string* t = nib::Str(d, "title");
      Measure(Kind::kBox, t ? *t : std::string(), rect->size, named);
    } else if (*cls == "NSPopUpButton") {
      const PlistValue* items = d.Find("items");
      if (!items || !items->AsArray()) return;
      // Each title is measured against the same frame, so a single long item can make the pop-up a
      // misfit. Items written as dictionaries are passed over here.
      for (const PlistValue& item : *items->AsArray()) {
        if (const std::string* t = item.AsString()) Measure(Kind::kPopUp, *t, rect->size, named);
      }
    }
  }

 public:
  // The same of a view shown now: its current title, string or items.
  void CheckView(NSView& view) {
    // Leaves out the whole subtree, since nothing below a hidden view is shown.
    if (view.IsHidden()) return;
    const NSSize size = view.Frame().size;
    const auto named = [&](const std::string& text) {
      return !view.Name().empty() ? view.Name() : view.ClassName() + " \"" + text + "\"";
    };
    // Only the view's own text is skipped; its subviews are still checked below.
    if (view.DrawsItsOwnFace()) {
      // its text, if any, is its own drawing's
    } else if (auto* b = dynamic_cast<NSButton*>(&view)) {
      Measure(ButtonKind(b->ButtonType()), b->Title(), size, named);
    } else if (auto* p = dynamic_cast<NSPopUpButton*>(&view)) {
      for (int i = 0; i < p->NumberOfItems(); ++i) {
        Measure(Kind::kPopUp, p->ItemTitleAtIndex(i), size, named);
      }
    } else if (auto* t = dynamic_cast<NSTextField*>(&view)) {
      if (!t->IsEditable()) {
        Measure(Kind::kLabel, t->StringValue().empty() ? t->Title() : t->StringValue(), size,
                named);
      }
    } else if (auto* box = dynamic_cast<NSBox*>(&view)) {
      Measure(Kind::kBox, box->Title(), size, named);
    }
    for (const auto& sub : view.Subviews()) CheckView(*sub);
    if (auto* scroll = dynamic_cast<NSScrollView*>(&view)) {
      if (auto doc = scroll->DocumentView()) CheckView(*doc);
    }
    if (auto* tabs = dynamic_cast<NSTabView*>(&view)) {
      // Pages of tabs that are not selected are checked as well; a tab without a page gives null.
      for (int i = 0; i < tabs->NumberOfTabViewItems(); ++i) {
        if (auto tab = tabs->ViewAtIndex(i)) CheckView(*tab);
      }
    }
  }

 private:
  static Kind ButtonKind(int type) {
    return type == NSSwitchButton  ? Kind::kCheck
           : type == NSRadioButton ? Kind::kRadio
                                   : Kind::kPush;
  }

  // The room the control's widget leaves its text.
  QRect Room(Kind kind, const QRect& frame, const QString& text, const QFont** font) {
    // Besides the rectangle, each case hands back through `font` the font to measure with. It
    // points at a member, so it stays valid as long as the checker lives.
    switch (kind) {
      case Kind::kPush:
      case Kind::kCheck:
      case Kind::kRadio: {
        QWidget& widget = kind == Kind::kCheck   ? static_cast<QWidget&>(fCheck)
                          : kind == Kind::kRadio ? static_cast<QWidget&>(fRadio)
                                                 : static_cast<QWidget&>(fPush);
        const QStyle::SubElement contents = kind == Kind::kCheck   ? QStyle::SE_CheckBoxContents
                                            : kind == Kind::kRadio ? QStyle::SE_RadioButtonContents
                                                                   : QStyle::SE_PushButtonContents;
        *font = kind == Kind::kCheck   ? &fCheckFont
                : kind == Kind::kRadio ? &fRadioFont
                                       : &fPushFont;
        QStyleOptionButton option;
        option.initFrom(&widget);
        // Has to follow initFrom, which fills in the sample widget's own rectangle. The same order
        // holds for the box and the pop-up.
        option.rect = frame;
        option.text = text;
        return widget.style()->subElementRect(contents, &option, &widget);
      }
      case Kind::kLabel:
        *font = &fLabelFont;
        return frame;  // a label has no frame nor margin
      case Kind::kBox: {
        *font = &fBoxFont;
        QStyleOptionGroupBox option;
        option.initFrom(&fBox);
        option.rect = frame;
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = fBox.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, &fBox);
        // The title begins after its indent and ends before the same on the
        // right, in a row as high as the label's.
        const int indent = std::max(label.left(), 0);
        // With a label starting at 9 in a frame 200 wide, the title has 200 - 2 * 9 = 182.
        // Clamping at 0 keeps a negative offset from widening the room.
        return QRect(indent, 0, frame.width() - 2 * indent, std::max(label.height(), 0));
      }
      case Kind::kPopUp: {
        // The shown item's field: the frame less the arrow and the frame's
        // margins.
        *font = &fComboFont;
        QStyleOptionComboBox option;
        option.initFrom(&fCombo);
        option.rect = frame;
        option.currentText = text;
        option.subControls = QStyle::SC_All;
        return fCombo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, &fCombo);
      }
    }
    return frame;
  }

  void Measure(Kind kind, const std::string& text, NSSize size,
               const std::function<std::string(const std::string&)>& named) {
    if (text.empty()) return;
    // Fractions are cut off, so a frame 99.6 wide counts as 99 and the room is not overstated.
    const QRect frame(0, 0, int(size.width), int(size.height));
    const QFont* font = nullptr;
    const QRect room = Room(kind, frame, QString::fromStdString(text), &font);
    const QFontMetricsF metrics(*font);
    // Only a label can wrap, and whether it does depends on its line height against the room's
    // height.
    const bool wraps = kind == Kind::kLabel && LabelWraps(metrics.height(), room.height());
    double width = 0;
    int lines = 0;
    for (const QString& paragraph : QString::fromStdString(text).split(QLatin1Char('\n'))) {
      // Without wrapping each newline starts one line, blank ones included, and the widest line
      // decides the width.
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
        // Setting the width is what breaks the line, so it must come before the natural width is
        // read and before the next line is created.
        line.setLineWidth(room.width());
        width = std::max(width, line.naturalTextWidth());
        ++lines;
      }
      layout.endLayout();
    }
    // A pop-up's items show one at a time: each measured a line high.
    const double height = (lines - 1) * metrics.lineSpacing() + metrics.height();
    // A text exactly as large as its room fits; either dimension alone can make a misfit.
    if (width > room.width() || height > room.height()) {
      TextMisfit m;
      m.nib = fNib;
      m.control = named(text);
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
  QComboBox fCombo;
  // Members are initialised in the order they are declared, so the fonts must stay below the
  // widgets they are read from.
  QFont fPushFont = Measured(fPush), fCheckFont = Measured(fCheck), fRadioFont = Measured(fRadio),
        fLabelFont = Measured(fLabel), fBoxFont = Measured(fBox), fComboFont = Measured(fCombo);
};

}  // namespace

// Gives a line such as main.plist: ok: "Save" needs 40.5 x 15.0, has 38 x 20. Only the numbers
// pass through the fixed buffer; name and text are appended, so their length is not limited.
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
  // A plain QCoreApplication is not enough, because widgets need a QApplication. The cast gives
  // null for that and for no application at all.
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
  // Each step passes a null on to the next, so unreadable data, a root that is not a dictionary
  // and a missing "objects" array share one error.
  const Dict* top = root ? root->AsDictionary() : nullptr;
  const PlistValue* objects = top ? top->Find("objects") : nullptr;
  if (!objects || !objects->AsArray()) {
    result.error = path + ": not a nib's property list";
    return result;
  }
  // Misfits carry the bare file name, while the errors above give the full path.
  Checker checker(std::filesystem::path(path).filename().string());
  for (const PlistValue& object : *objects->AsArray()) checker.Walk(object);
  result.misfits = std::move(checker.misfits);
  return result;
}

std::vector<TextMisfit> CheckViewTextFits(NSView& root, const std::string& where) {
  // There is no error to return here, so an empty list can mean that nothing was measured as well
  // as that everything fits.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
  Checker checker(where);
  checker.CheckView(root);
  // A member is not moved implicitly on return, so without std::move the list would be copied.
  return std::move(checker.misfits);
}

}  // namespace orv::appkit
