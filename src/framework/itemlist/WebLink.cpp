#include "framework/itemlist/WebLink.h"

#include "platform/MessageBox.h"

#include <QDesktopServices>

QUrl WebLinkUrl(const QString& text) {
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QUrl();
    return url;
}

bool OpenWebLink(QWidget* owner, const QString& text) {
    const QUrl url = WebLinkUrl(text);
    if (!url.isValid()) {
        ShowSystemMessageBox(owner, QStringLiteral("Открыть можно только ссылку на веб-страницу (http или https)."),
                             QStringLiteral("Внимание!"), MsgIcon::Warning);
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}

QUrl MailLinkUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: a "?" or "#" of the text stays part of the path (written escaped).
    url.setPath(text, QUrl::DecodedMode);
    return url;
}

bool OpenMailLink(const QString& address) {
    const QUrl url = MailLinkUrl(address);
    if (!url.isValid())
        return false;
    QDesktopServices::openUrl(url);
    return true;
}
