#pragma once

#include <QIcon>
#include <QString>

class QAction;

// What the program looks like whatever the desktop says: Russian texts (Qt's own dialogs
// included), the command pictures of one icon theme, and controls of scrolled forms that
// keep their value while the form scrolls. Called once the application object exists.
void SetupProgramLook();

// The icon theme of the command pictures, installed with the program's packages.
extern const QString CommandIconTheme;

// The icon name of a command picture number; empty for a number without a picture (-1).
QString CommandIconName(int picture);
// The picture itself, from the program's theme; a null icon without one.
QIcon CommandIcon(int picture);
// Gives the action its picture and keeps the number in its "ImageIndex" property.
void SetCommandPicture(QAction* action, int picture);

// Makes a tool button with a menu drawn raised again once its menu has closed (the pointer
// left it while the menu was open).
class QToolButton;
void ReleaseButtonAfterMenu(QToolButton* button);

// The navigator's picture of a data class: the picture of its section, companies apart.
int NodePicture(int dataClass);

// Pictures of the main window's commands and of the navigator, numbered after the picture
// list of the list windows.
enum MainPicture {
    PicCommerce = 100,
    PicLiving,
    PicContacts,
    PicAdverts,
    PicPublishWeb,
    PicCheckExposition,
    PicImport,
    PicExcel,
    PicExcelTemplates,
    PicConfig,
    PicPublishManager,
    PicUsers,
    PicBackup,
    PicRestore,
    PicHelp,
    PicHelpIndex,
    PicMessages,
    PicPrintTable,
    PicSearchPhone,
    PicData,
    PicService,
    PicCompanies,
};
