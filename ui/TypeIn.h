#pragma once

#include "catalog/Catalog.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// The small dialog in which the user types one pool record: its Id, then its Name. It takes
// only what a line of KApps.txt gives back as typed: Windows-1251 characters, no line break
// or NUL (either would end the record), and an Id of exactly 36 characters, which the reader
// cuts at. An Id the pool already has is refused too, as the menu names entries by Id alone.
// What is wrong shows beneath the fields as the user types, and OK waits until it is right.
class TypeInDialog : public QDialog
{
    Q_OBJECT

public:
    TypeInDialog(const Catalog &catalog, QWidget *parent);

    // The record as typed, in Windows-1251.
    AppItem record() const;
    // Why the record cannot be taken yet; empty when it can.
    QString problem() const;

private:
    void check();

    const Catalog &m_catalog;
    QLineEdit *m_id;
    QLineEdit *m_name;
    QLabel *m_warning;
    QDialogButtonBox *m_buttons;
};

// Asks for one record; nothing when the user cancels.
std::optional<AppItem> TypeInRecord(const Catalog &catalog, QWidget *parent);
