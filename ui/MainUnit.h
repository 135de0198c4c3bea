#pragma once

#include "catalog/Catalog.h"
#include "catalog/Edits.h"
#include "files/LineList.h"
#include "files/MenuTree.h"
#include "ui/WindowControls.h"

#include <QWidget>

#include <utility>
#include <vector>

class EditHistory;
class WindowKeys;
enum class Losing;
class QListWidget;
class QPushButton;
class ScrolledForm;

// The one window: the pool on the left, the groups and the chosen group's entries on the
// right, the commands between them. It keeps nothing of its own: everything lasting is in
// the catalog it is handed, and what it knows of the files it read in its file session.
// Its members are defined by concern: MainUnit.cpp builds and wires it, ControlTable.cpp
// makes its controls, WindowStart.cpp loads what it shows at start, WindowLists.cpp refills
// the lists and labels and takes the choices, WindowButtons.cpp holds the buttons' handlers
// and what a save leaves saved, WindowEditing.cpp the undo stack, drag and drop, the reload
// and the close. Its controls are WindowControls, which a WindowKeys of its own is given to
// add the keys and context menus.
class TMainForm : public QWidget, public WindowControls
{
    Q_OBJECT

public:
    // Builds the window and loads both catalogs of the working directory (FormCreate);
    // a failure to load is shown in the error box before the window appears.
    TMainForm(Catalog &catalog, LineList &workList, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Refill a list from its table and highlight the remembered row, if it is in use; when
    // the labels show the choice made in that list, they then show what that row holds.
    void ShowGroups();
    void ShowPool();
    void ShowGrpApps(int32_t g);

    // What was read back from UserMenuTree.txt at start: whether a file was read, and which.
    const MenuTreeReadBack &menuTreeReadBack() const { return m_readBack; }

    // The edits made in the window, to be undone and redone, with their Undo and Redo
    // actions; and what a close would lose.
    EditHistory &editHistory() const { return *m_history; }

protected:
    void showEvent(QShowEvent *event) override;
    // Work that would be lost (groups not built, a pool not saved) is asked about first.
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    // Sizes and moves the window so that it lies inside the screen's available area.
    void fitOnScreen();
    void connectHandlers();
    // Fills the groups from the menu file an earlier run built, and UberSection with its top
    // section.
    void readMenuTreeBack();
    // Says once at start which catalog files look like UTF-8.
    void showUtf8Notice();
    // The undo stack, the reload and drag and drop.
    void connectEditing();
    void connectDragAndDrop();
    // After an undo or a redo: the lists of what changed refilled.
    void stepped(EditScope scope);
    // An import that read anything is one step, also when it failed part-way. The pool is
    // shown with the first new row chosen and the new rows in view.
    void keepImported(int32_t poolBefore, const Text &source);
    // Takes the groups and the top section as built, or the pool as saved, as what a close
    // would not lose.
    void groupsWritten();
    void poolSaved();
    Text typedTopId() const;
    // The window's modified state: true while a close would lose work.
    void updateModified();
    // What would be lost, a line each; and the question about it, which saves when the user
    // says so. False when the user cancels or a save fails: the work stays.
    QStringList unsavedWork(Losing when) const;
    bool settleUnsavedWork(Losing when);
    // Shows the Id and Name of the row chosen in list; nothing chosen leaves the labels as
    // they are.
    template <typename Item> void showChoice(const QListWidget *list, const Item *item);
    // After list was refilled, shows what its remembered row now holds.
    template <typename Item>
    void showRefilledChoice(const QListWidget *list, int32_t remembered, const Item *item);

    // Whether the entry Remove, Up and Down act on is the one Apps shows highlighted: no
    // command acts on an entry the user does not see.
    bool entryInView() const;
    // Up and Down: the entry in view moved by the edit that move makes, when it moves.
    void moveChosenEntry(Edit (*move)(const Catalog &catalog));

    void FormCreate();
    void CatListClick();
    void AppListClick();
    void AddClick();
    void MakeButtonClick();
    void RemoveClick();
    void AppsClick();
    void UpClick();
    void DownClick();
    void SaveListClick();
    void CardButtonClick();
    void Delete2BtnClick();
    void ClearButtonClick();
    // Types in one pool record, appended to the pool and chosen there.
    void CustomClick();
    void LoadListClick();

    Catalog &m_catalog;
    FileSession m_files;
    LineList &m_workList;
    // The list whose chosen row the labels show; none until the first choice.
    const QListWidget *m_labelled = nullptr;
    MenuTreeReadBack m_readBack;
    EditHistory *m_history = nullptr;
    ScrolledForm *m_scrolled = nullptr;
    // Watches every event of the application and reads this window's controls.
    WindowKeys *m_keys = nullptr;
};
