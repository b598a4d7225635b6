#pragma once
// The program speaks Chinese: Qt's own texts (file dialogs, the edits' context menus, message
// box buttons) come from Qt's Chinese translations (Debian's qt6-translations-l10n).

class QCoreApplication;

namespace rtl {

// Installs qtbase_zh_CN from Qt's translations folder on the application object, once; false
// when the file is not installed (Qt's texts then stay English).
bool LoadQtTranslations(QCoreApplication* app);

} // namespace rtl
