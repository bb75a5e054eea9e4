#pragma once
// The joiner page's list of files, the page's document: its row order is the
// join order. A row shows the file's name and length and keeps, in two hidden
// columns, the length in whole milliseconds and the full path.
//
// Threads: GUI thread only.

#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

class TJoinFileList : public QTreeWidget {
    Q_OBJECT

public:
    // The list's columns; the last two are not shown.
    enum Column { ColumnName, ColumnDuration, ColumnMs, ColumnPath };

    explicit TJoinFileList(QWidget* parent = nullptr);

    // Appends a row for the file; a file that cannot be opened is warned
    // about and not listed.
    void AddFile(const std::string& path);
    // AddFile for each file in order, with one repaint at the end.
    void AddFiles(const std::vector<std::string>& files);
    // Moves the focused row step rows up (-1) or down (1), where there is
    // room; it stays selected. Without a focused row, tells noRowText (a
    // text for Tr()).
    void MoveFocusedRow(int step, const char* noRowText);
    // Removes the selected row, else the focused one, and selects the row
    // that then has the focus.
    void RemoveChosenRow();
    // The path of the selected row, else of the focused one.
    std::optional<std::string> ChosenPath() const;
    // Every row's path, in join order.
    std::vector<std::string> Paths() const;
    // Sum of the listed lengths in seconds; gaps and overlaps not counted.
    double ListSeconds() const;

private:
    QTreeWidgetItem* ChosenRow() const;
    // The rows stay in place and exchange their texts.
    static void SwapRows(QTreeWidgetItem* a, QTreeWidgetItem* b);
};
