#pragma once

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QValidator>

// The kinds of control the window is built from, where they behave otherwise than Qt's own.

// A push button whose access key presses it at once, on every press of the key, auto-repeat
// included. Qt answers an access key with an animated click of 100 ms and drops the presses
// that come meanwhile.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;
    // The tooltip that names the button's keys. It is shown on hover but, unlike Qt's own
    // tooltip, is not read out as the button's description.
    void setKeysHint(const QString &hint) { m_keysHint = hint; }
    const QString &keysHint() const { return m_keysHint; }

protected:
    bool event(QEvent *event) override;

private:
    QString m_keysHint;
};

// A list box in which only a row can be chosen: a click in the empty part below the rows
// leaves the highlight where it is, so the choice the buttons act on is never thrown away by
// a click beside it.
class ListBox : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The button went down below the rows: what follows until it comes up is no choice.
    bool m_pressedBelowRows = false;
    QPersistentModelIndex m_pressedRow;
};

// Which characters a one-line box takes in.
enum class Takes {
    AnyCharacter,
    // Only what Windows-1251 can hold, so that the box shows what will be written.
    Cp1251,
};

// Keeps a one-line box to one line of the characters it takes. It never rewrites a text, as
// QLineEdit would then drop its undo history: an edit that would bring in a line break or a
// character the box does not take is refused whole, and the box cleans what is pasted or
// dropped before it comes here.
class OneLine : public QValidator
{
    Q_OBJECT

public:
    OneLine(Takes takes, QObject *parent);
    State validate(QString &text, int &cursor) const override;
    // What of a text goes into the box: its characters that the box takes, of those the first
    // line that is not empty.
    QString acceptable(const QString &text) const;
    // What of a pasted or dropped text goes in: the same, of each line without the blanks and
    // tabs around it, which come along when a word is copied from a table or a file.
    QString pasted(const QString &text) const;
    bool takes(QChar c) const;

private:
    Takes m_takes;
};

// A one-line edit box. A paste (keys, context menu, middle button) or a drop brings in the
// first line of the text that is not empty, of the characters the box takes, without the
// blanks and tabs around it, as one step that Undo takes back; typed characters that the box
// does not take are left out, and typed blanks stay.
class EditBox : public QLineEdit
{
    Q_OBJECT

public:
    EditBox(const QString &text, Takes takes, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void pasteFrom(QClipboard::Mode mode);
    // Replaces the selection with text as one undo step, as a paste of Qt's own does.
    void insertAsOneStep(const QString &text);

    OneLine *m_oneLine;
};

// An editable drop-down whose field keeps exactly what the user types: no completion from
// the entries, no swapping for an entry that matches but for case. The wheel steps through
// the entries only while the box has the focus; turned over it while working elsewhere, it
// neither takes the focus nor changes the text.
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
