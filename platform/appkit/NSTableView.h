#pragma once
// A table view of one column whose rows come from its data source (asked
// again on ReloadData), and a tab view. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSTableView;

// numberOfRowsInTableView:, tableView:objectValueForTableColumn:row: (the
// one column) and tableView:shouldEditTableColumn:row: (rows are never
// edited in place here: its answer is not asked for).
class NSTableViewDataSource {
 public:
  virtual ~NSTableViewDataSource() = default;
  virtual int NumberOfRowsInTableView(NSTableView& table) = 0;
  virtual std::string ObjectValueForRow(NSTableView& table, int row) = 0;
  virtual bool ShouldEditRow(NSTableView&, int) { return false; }
};

class NSTableView : public NSControl {
 public:
  using NSControl::NSControl;
  std::string ClassName() const override { return "NSTableView"; }

  // Held weakly.
  void SetDataSource(const std::shared_ptr<NSTableViewDataSource>& source);
  // Asks the data source for its rows again; a selected row past the last
  // is let go of.
  void ReloadData();
  // The rows as last asked.
  const std::vector<std::string>& Rows() const { return fRows; }
  int NumberOfRows() const { return int(fRows.size()); }
  // -1 when none.
  int SelectedRow() const { return fSelected; }
  // selectRowIndexes:byExtendingSelection:NO (a row outside the rows
  // selects none).
  void SelectRow(int row);
  // The user's click on a row: selected, then the action sent.
  void ClickRow(int row);

 private:
  std::weak_ptr<NSTableViewDataSource> fSource;
  std::vector<std::string> fRows;
  int fSelected = -1;
};

// A tab view: items with a label and a view each, one selected, whose view
// alone shows (the others hidden). The item views are the tab view's
// subviews, framed in its coordinates; on Qt a tab bar across the top
// chooses.
class NSTabView : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSTabView"; }

  // Adds the item; the first one added is selected.
  void AddTabViewItem(const std::string& label, const std::shared_ptr<NSView>& view);
  int NumberOfTabViewItems() const { return int(fItems.size()); }
  std::string LabelAtIndex(int index) const;
  std::shared_ptr<NSView> ViewAtIndex(int index) const;
  // -1 without items.
  int IndexOfSelectedTabViewItem() const { return fSelected; }
  // Out of range: nothing.
  void SelectTabViewItemAtIndex(int index);
  void SelectFirstTabViewItem() { SelectTabViewItemAtIndex(0); }

 private:
  struct Item {
    std::string label;
    std::shared_ptr<NSView> view;
  };
  std::vector<Item> fItems;
  int fSelected = -1;
};
