#pragma once

#include <QString>
#include <QStringList>

// When work that no file holds would be lost.
enum class Losing {
    OnClose,  // the window closes
    OnReload, // KApps.txt is read again over the pool
};

enum class WorkAnswer {
    Save,
    Discard,
    Cancel,
};

// Asks what to do with the work that lost lists, one line each: "Сохранить", the button
// that throws the work away ("Не сохранять" on a close, "Заменить" on a reload) or
// "Отмена", the default, which Esc presses too.
WorkAnswer AskAboutUnsavedWork(Losing when, const QStringList &lost);
