#pragma once

#include "ui/Controls.h"

#include <functional>

class QDrag;

// A list of the window whose rows can be dragged and dropped as the row numbers of the
// table it shows, never as copies of its items. A drag starts only past the platform's drag
// distance from the row it was pressed on, so a click stays a click. A drop is taken only
// from a list of the same window, and is acted on once the drag is over.
class DragListBox : public ListBox
{
    Q_OBJECT

public:
    using ListBox::ListBox;

    // Where a dragged row was let go: the row of this list it was dropped before (or on, for a
    // list that takes drops on its rows), or the count of rows for below the last.
    using Drop = std::function<void(DragListBox *source, int sourceRow, int row)>;
    // How a drag runs: in the platform's own loop (QDrag::exec) while this is empty. A test on
    // a platform without one (offscreen) puts in its place what delivers the drag's events.
    using DragLoop = std::function<void(QDrag *drag, Qt::DropActions actions)>;
    static DragLoop &dragLoop();

    // Rows of this list may be dragged.
    void allowDrags();
    // Rows of sources are taken: between the rows, or onto a row when onRows.
    void takeDrops(QList<const DragListBox *> sources, bool onRows, Drop drop);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    bool dropMimeData(int index, const QMimeData *data, Qt::DropAction action) override;
    Qt::DropActions supportedDropActions() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The list and row a drag carries, when it comes from a list of this window that this
    // list takes rows of.
    bool sourceOf(const QMimeData *data, DragListBox **source, int *row) const;

    QList<const DragListBox *> m_sources;
    bool m_onRows = false;
    Drop m_drop;
    QPoint m_pressedAt;
    bool m_pressedOnRow = false;
    // A drag ran since the button went down: letting it go is no click.
    bool m_dragged = false;
    // A drop taken while this list's drag was running, acted on when it is over.
    std::function<void()> m_pendingDrop;
};
