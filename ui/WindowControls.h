#pragma once

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The window's controls under the names of its layout table. The window holds them, and what
// adds to the window from outside (its keys) is given them without the window itself.
struct WindowControls
{
    QListWidget *AppList;
    QListWidget *CatList;
    QListWidget *Apps;
    QLabel *InfoLabel1;
    QLabel *Tag;
    QLabel *Name;
    QPushButton *Add;
    QPushButton *Remove;
    QLineEdit *UberSection;
    QLabel *InfoLabel3;
    QPushButton *MakeButton;
    QPushButton *Up;
    QPushButton *Down;
    QPushButton *CardButton;
    QPushButton *SaveList;
    QPushButton *LoadList;
    QComboBox *LootBox;
    QPushButton *Delete2Btn;
    QPushButton *Custom;
    QPushButton *ClearButton;
};
