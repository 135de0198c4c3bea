#include "ui/TypeIn.h"

#include "ui/Controls.h"
#include "ui/MessageBoxes.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString IdExample = QStringLiteral("2a58c0d6-05c6-45aa-8938-63059d41a4e9");

} // namespace

TypeInDialog::TypeInDialog(const Catalog &catalog, QWidget *parent)
    : QDialog(parent), m_catalog(catalog), m_id(new EditBox(QString(), Takes::Cp1251, this)),
      m_name(new EditBox(QString(), Takes::Cp1251, this)), m_warning(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("TypeIn"));
    setWindowTitle(QStringLiteral("Ввести запись пула — ") + ProgramTitle);
    m_id->setObjectName(QStringLiteral("TypeInId"));
    m_name->setObjectName(QStringLiteral("TypeInName"));
    m_warning->setObjectName(QStringLiteral("TypeInWarning"));
    m_id->setPlaceholderText(IdExample);
    // Room for the whole Id, whatever the font.
    m_id->setMinimumWidth(m_id->fontMetrics().horizontalAdvance(IdExample + u'0') + 12);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    // Room for three lines of warning, so that the dialog keeps its size as the user types.
    m_warning->setMinimumHeight(3 * m_warning->fontMetrics().lineSpacing());
    m_warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette warning = m_warning->palette();
    warning.setColor(QPalette::WindowText, QColor(0xa0, 0x20, 0x00));
    m_warning->setPalette(warning);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Ид:"), m_id);
    fields->addRow(QStringLiteral("&Имя:"), m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_warning);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_id, &QLineEdit::textChanged, this, &TypeInDialog::check);
    connect(m_name, &QLineEdit::textChanged, this, &TypeInDialog::check);
    // Enter in either field presses OK, once the record is right.
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    m_id->setFocus();
    check();
}

AppItem TypeInDialog::record() const
{
    return {typedText(m_id->text()), typedText(m_name->text())};
}

QString TypeInDialog::problem() const
{
    const QString id = m_id->text();
    // The reader takes the first IdLength characters of a line as the Id and skips the next.
    static_assert(IdLength == 36, "the messages below name the length");
    if (id.isEmpty())
        return QStringLiteral("Введите Ид: 36 знаков, например %1.").arg(IdExample);
    if (id.size() != IdLength)
        return QStringLiteral("В Ид %1 знаков, а нужно ровно 36: иначе KApps.txt не вернёт "
                              "запись такой, как она введена.")
            .arg(id.size());
    if (id.contains(QChar(0)) || m_name->text().contains(QChar(0)))
        return QStringLiteral("Знак NUL обрывает файл KApps.txt: уберите его.");
    const Text typed = typedText(id);
    for (int32_t i = 0; i < m_catalog.PoolCount; ++i)
        if (m_catalog.AppPool[size_t(i)].Id == typed)
            return QStringLiteral("Такой Ид уже есть в пуле, у «%1».")
                .arg(shownText(m_catalog.AppPool[size_t(i)].Name));
    return {};
}

void TypeInDialog::check()
{
    const QString why = problem();
    // Before anything is typed there is nothing wrong yet, only OK to wait for it.
    m_warning->setText(m_id->text().isEmpty() ? QString() : why);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
}

std::optional<AppItem> TypeInRecord(const Catalog &catalog, QWidget *parent)
{
    // The window that was active before is active again afterwards, as after a box.
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    TypeInDialog dialog(catalog, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted && dialog.problem().isEmpty();
    if (wasActive)
        wasActive->activateWindow();
    if (!accepted)
        return std::nullopt;
    return dialog.record();
}
