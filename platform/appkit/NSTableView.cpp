/*
 * The table keeps its own copy of the rows, so drawing and selection work from the last ReloadData
 * and not from the source. The tab view keeps its items' views as subviews and switches by hiding
 * all but the selected one.
 */
#include "platform/appkit/NSTableView.h"

void NSTableView::SetDataSource(const std::shared_ptr<NSTableViewDataSource>& source) {
  fSource = source;
}

void NSTableView::ReloadData() {
  fRows.clear();
  // With the source gone the table ends up empty, and its selection is dropped below.
  if (std::shared_ptr<NSTableViewDataSource> source = fSource.lock()) {
    const int count = std::max(source->NumberOfRowsInTableView(*this), 0);
    for (int row = 0; row < count; ++row) fRows.push_back(source->ObjectValueForRow(*this, row));
  }
  // The selection is kept by index, not by what the row holds.
  if (fSelected >= NumberOfRows()) fSelected = -1;
  Changed();
}

void NSTableView::SelectRow(int row) {
  fSelected = row >= 0 && row < NumberOfRows() ? row : -1;
  Changed();
}

// A click outside the rows clears the selection and still sends the action.
void NSTableView::ClickRow(int row) {
  if (!IsEnabled()) return;
  SelectRow(row);
  SendAction();
}

void NSTabView::AddTabViewItem(const std::string& label, const std::shared_ptr<NSView>& view) {
  fItems.push_back(Item{label, view});
  if (view) {
    // Only the first item finds nothing selected yet, so later views start hidden.
    view->SetHidden(fSelected >= 0);
    AddSubview(view);
  }
  if (fSelected < 0) fSelected = 0;
  Changed();
}

std::string NSTabView::LabelAtIndex(int index) const {
  return index >= 0 && index < NumberOfTabViewItems() ? fItems[std::size_t(index)].label : "";
}

std::shared_ptr<NSView> NSTabView::ViewAtIndex(int index) const {
  return index >= 0 && index < NumberOfTabViewItems() ? fItems[std::size_t(index)].view : nullptr;
}

void NSTabView::SelectTabViewItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfTabViewItems()) return;
  fSelected = index;
  for (int i = 0; i < NumberOfTabViewItems(); ++i) {
    if (const std::shared_ptr<NSView>& view = fItems[std::size_t(i)].view) {
      view->SetHidden(i != index);
    }
  }
  Changed();
}
