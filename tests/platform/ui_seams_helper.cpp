// A second process for the suites of the user interface's seams.
//   ui_seams_helper lock <folder>  takes the single-instance lock in folder, prints "locked" and holds
//                                  it until a line arrives on its input
//   ui_seams_helper backstop       throws from event handlers under the program's application object
//                                  and prints every error text shown, then "survived"
#include "platform/core/Exceptions.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

class PrintedMessages : public zuvo::ui::IMessages {
public:
    zuvo::ui::Answer show(zuvo::ui::MessageKind, const QString&, const QString& text,
                          zuvo::ui::MessageButtons, zuvo::ui::Answer) override
    {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return zuvo::ui::Answer::Ok;
    }
};

// Throws one kind of exception per event it receives.
class Thrower : public QObject {
public:
    static constexpr QEvent::Type Kind0 = QEvent::User;

    bool event(QEvent* e) override
    {
        switch (e->type() - Kind0) {
        case 0: throw Exception("El archivo no es válido.");
        case 1: throw EFixedTextError("No se pudo abrir el archivo");
        case 2: throw std::runtime_error("disco lleno");
        case 3: throw 42;
        default: return QObject::event(e);
        }
    }
};

int holdLock(const char* folder)
{
    zuvo::ui::SingleInstance instance(QStringLiteral("Norlix.TessamondMAPA.Instance"), QString::fromLocal8Bit(folder));
    if (!instance.acquire())
        return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && !std::strcmp(argv[1], "lock")) {
        // The lock records the program's path, read from the application object.
        QCoreApplication app(argc, argv);
        return holdLock(argv[2]);
    }
    if (argc != 2 || std::strcmp(argv[1], "backstop"))
        return 64;

    zuvo::ui::Application app(argc, argv);
    PrintedMessages printed;
    zuvo::ui::setMessages(&printed);
    Thrower thrower;
    for (int kind = 0; kind < 4; ++kind)
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::Kind0 + kind)));
    // A slot run by a timer crosses the event loop too.
    QTimer::singleShot(0, &app, [] { throw Exception("reportData no fue asignado"); });
    QTimer::singleShot(50, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    std::printf("survived\n");
    return rc;
}
