/*
 * Loads Qt's own Chinese texts once per application object, marking the installed translator by
 * its object name.
 */
#include "platform/rtl/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace rtl {

bool LoadQtTranslations(QCoreApplication* app)
{
    if (!app)
        return false;
    // A translator found by that name means an earlier call installed it, so a repeat returns true
    // without loading again.
    if (app->findChild<QTranslator*>(QStringLiteral("QtChineseTranslator")))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("QtChineseTranslator"));
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace rtl
