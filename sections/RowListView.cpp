#include "RowListView.h"

RowListView::RowListView(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style,
                         const wxString &name)
    : wxListView(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL, wxDefaultValidator, name)
{
    // The list tells of a deletion before it forgets the row, so the texts
    // and the rows shown stay one to one.
    Bind(wxEVT_LIST_DELETE_ITEM, &RowListView::OnDeleteItem, this);
    Bind(wxEVT_LIST_DELETE_ALL_ITEMS, &RowListView::OnDeleteAllItems, this);
}

// While the base class is destroyed it still tells of its rows going, after
// the texts have gone: nothing may answer then.
RowListView::~RowListView()
{
    Unbind(wxEVT_LIST_DELETE_ITEM, &RowListView::OnDeleteItem, this);
    Unbind(wxEVT_LIST_DELETE_ALL_ITEMS, &RowListView::OnDeleteAllItems, this);
}

void RowListView::AppendRow(std::vector<std::string> cells)
{
    cells.resize(size_t(GetColumnCount()));
    m_rows.push_back(std::move(cells));
    SetItemCount(long(m_rows.size()));
}

const std::string &RowListView::GetCell(long row, int column) const
{
    return m_rows.at(size_t(row)).at(size_t(column));
}

wxString RowListView::OnGetItemText(long item, long column) const
{
    if (item < 0 || size_t(item) >= m_rows.size() || column < 0 || size_t(column) >= m_rows[size_t(item)].size())
        return wxString();
    return wxString::FromUTF8(m_rows[size_t(item)][size_t(column)]);
}

void RowListView::OnDeleteItem(wxListEvent &event)
{
    const long row = event.GetIndex();
    if (row >= 0 && size_t(row) < m_rows.size())
        m_rows.erase(m_rows.begin() + row);
    event.Skip();
}

void RowListView::OnDeleteAllItems(wxListEvent &event)
{
    m_rows.clear();
    event.Skip();
}
