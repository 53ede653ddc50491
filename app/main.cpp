#include "app/fMain.h"
#include "platform/core/I18n.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication takes the user's locale for everything; numbers written to files must not.
    std::setlocale(LC_NUMERIC, "C");
    zuvo::i18n::initialize(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"));
    zuvo::i18n::useLanguage(zuvo::i18n::defaultLanguage());

    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
