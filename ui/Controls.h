#pragma once

#include <QComboBox>
#include <QLineEdit>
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

protected:
    bool event(QEvent *event) override;
};

// Keeps a one-line box to one line: of text pasted or dropped into it, what stands before
// its first line break. Whatever the way in (keys, menu, middle button, drop, input method),
// the text passes here before it is shown.
class OneLine : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &text, int &cursor) const override;
};

// A one-line edit box.
class EditBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit EditBox(const QString &text, QWidget *parent = nullptr);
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
