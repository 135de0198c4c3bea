#include "ui/MainUnit.h"

#include "ui/AccessKeys.h"
#include "ui/EditHistory.h"
#include "ui/Look.h"
#include "ui/Placement.h"
#include "ui/RunGuarded.h"
#include "ui/ScrolledForm.h"
#include "ui/WindowKeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace {

// A screen reader meets the window as a window; Qt would present a plain widget as a filler.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(TMainForm::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// The name of the folder the window works in, for its caption: windows on several folders
// tell themselves apart.
QString workingFolderName()
{
    const QString path = QDir::currentPath();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

TMainForm::TMainForm(Catalog &catalog, LineList &workList, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_catalog(catalog), m_workList(workList)
{
    // "[*]" shows as "*" while work would be lost on a close; one in the folder's name is
    // written twice, which shows it as it is.
    QString folder = workingFolderName();
    folder.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("Zarimbo by Orvath — ") + folder + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/zarimbo.png")));
    static const bool windowRole = (QAccessible::installFactory(windowInterface), true);
    Q_UNUSED(windowRole);
    setFont(sansSerif(8));
    setFixedSize(537, 481);
    move(192, 114);

    createControls();
    m_scrolled = new ScrolledForm(this);
    connectHandlers();
    connectEditing();
    new PlaceWhenFramed(this, [this] { fitOnScreen(); });
    new AccessKeys(this);
    (new WindowKeys(*this, *this, m_catalog))
        ->setUndoActions(m_history->undoAction(), m_history->redoAction());
    new FocusRing(this);
    FormCreate();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        fitOnScreen();
}

void TMainForm::fitOnScreen()
{
    ::fitOnScreen(this, *m_scrolled);
}

void TMainForm::connectHandlers()
{
    // Every handler runs guarded: what it throws ends it and is shown in the error box.
    const auto guarded = [this](void (TMainForm::*handler)()) {
        return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
    };
    const std::pair<QPushButton *, void (TMainForm::*)()> clicks[] = {
        {Add, &TMainForm::AddClick},
        {Remove, &TMainForm::RemoveClick},
        {MakeButton, &TMainForm::MakeButtonClick},
        {Up, &TMainForm::UpClick},
        {Down, &TMainForm::DownClick},
        {CardButton, &TMainForm::CardButtonClick},
        {SaveList, &TMainForm::SaveListClick},
        {Delete2Btn, &TMainForm::Delete2BtnClick},
        {ClearButton, &TMainForm::ClearButtonClick},
        {Custom, &TMainForm::CustomClick},
        {LoadList, &TMainForm::LoadListClick},
    };
    for (const auto &[button, handler] : clicks) {
        connect(button, &QPushButton::clicked, this, guarded(handler));
        // After the handler, also one that failed part-way.
        connect(button, &QPushButton::clicked, this, &TMainForm::updateModified);
    }

    // A choice is a change of the selected row, by mouse or keyboard, or a click on the row
    // that is already selected. Refills block these signals, so they never count as one.
    const std::pair<QListWidget *, void (TMainForm::*)()> choices[] = {
        {AppList, &TMainForm::AppListClick},
        {CatList, &TMainForm::CatListClick},
        {Apps, &TMainForm::AppsClick},
    };
    for (const auto &[list, handler] : choices) {
        connect(list, &QListWidget::itemSelectionChanged, this, guarded(handler));
        connect(list, &QListWidget::itemClicked, this, guarded(handler));
    }
}
