#include "app/common/DatabaseNotices.h"

#include "core/MAPADatabase.h"
#include "core/Traza.h"
#include "platform/ui/Messages.h"

void showDatabaseNotices()
{
    if (!MAPADatabase)
        return;
    for (const QString& notice : MAPADatabase->takeNotices()) {
        Traza::getInstance()->logString(1, notice.toStdString());
        zuvo::ui::messages().show(zuvo::ui::MessageKind::Warning, QString(), notice, zuvo::ui::MessageButtons::Ok,
                                  zuvo::ui::Answer::Ok);
    }
}
