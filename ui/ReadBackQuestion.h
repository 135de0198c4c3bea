#pragma once

#include "catalog/Catalog.h"
#include "files/MenuTreeParse.h"

#include <QString>

// The question before a build replaces a UserMenuTree.txt that the read-back at start could
// not place whole: what the new file will not hold, named by group where a group lost
// entries. A question, not a guess: the file stays as it is unless the user says so.

// The question's text, of the groups of catalog.
QString ReadBackLossText(const MenuTreeLosses &lost, const Catalog &catalog);
// Asks it: "Заменить" or "Отмена", which is the default and the Esc button. Gives true for
// "Заменить".
bool AskBeforeDroppingReadBack(const MenuTreeLosses &lost, const Catalog &catalog);
