#include "framework/itemlist/WebLink.h"

#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWebLink(QWidget* owner, const QString& text) {
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        ShowSystemMessageBox(owner, QStringLiteral("Открыть можно только ссылку на веб-страницу (http или https)."),
                             QStringLiteral("Внимание!"), MsgIcon::Warning);
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}
