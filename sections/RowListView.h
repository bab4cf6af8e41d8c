// The report list of the chain and custom-section dialogs.  It keeps its
// rows' texts itself and lays a row out only when it comes into view: a
// list of 100,000 rows fills in a moment, where a list that lays out every
// cell as it is inserted holds the program for seconds.  Rows go through
// the list's own DeleteItem and DeleteAllItems, whoever calls them.
#pragma once

#include <wx/listctrl.h>

#include <string>
#include <vector>

class RowListView : public wxListView
{
public:
    // style as for any report list.
    RowListView(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style,
                const wxString &name);
    ~RowListView() override;

    // Appends a row of one text per column, shown as given.
    void AppendRow(std::vector<std::string> cells);
    // The text of a cell, as shown.
    const std::string &GetCell(long row, int column) const;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnDeleteItem(wxListEvent &event);
    void OnDeleteAllItems(wxListEvent &event);

    // Each row's texts, column by column.
    std::vector<std::vector<std::string>> m_rows;
};
