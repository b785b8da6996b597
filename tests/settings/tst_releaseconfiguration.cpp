#include "settings/ReleaseConfiguration.h"
#include "settings/ReleaseInfo.h"

#include <QFileInfo>
#include <QTest>
#include <QUrlQuery>

namespace {

// 32, 31 and 33 bytes all encode to 44 characters, so only decoding tells them apart. The
// key starts "++++////", the two characters the URL-safe alphabet replaces.
QString keyOf(int bytes)
{
    QByteArray key = QByteArray::fromHex("fbefbeffffff");
    for (int i = key.size(); i < bytes; ++i)
        key.append(char(0xF3 - 7 * i));
    return QString::fromLatin1(key.left(bytes).toBase64());
}

const QString address = QStringLiteral("first.last+tag@mail.example.co.uk");

} // namespace

class TestReleaseConfiguration final : public QObject
{
    Q_OBJECT

private slots:
    // An accepted value is kept as given; a distribution is accepted as the published one.
    void accepts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char *field, const char *name, const QString &text, bool accepted) {
            QTest::addRow("%s: %s", field, name) << QString::fromLatin1(field) << text << accepted;
        };
        row("feed", "https", "https://updates.vellum.app/brimfold/appcast.xml", true);
        row("feed", "https with port and query", "https://vellum.app:8443/feed?channel=beta", true);
        row("feed", "http", "http://updates.vellum.app/appcast.xml", false);
        row("feed", "other scheme", "ftp://updates.vellum.app/appcast.xml", false);
        row("feed", "user name", "https://admin@updates.vellum.app/appcast.xml", false);
        row("feed", "user and password", "https://admin:secret@updates.vellum.app/appcast.xml", false);
        row("feed", "password only", "https://:secret@updates.vellum.app/appcast.xml", false);
        row("feed", "empty host", "https:///appcast.xml", false);
        row("feed", "no authority", "https:appcast.xml", false);
        row("feed", "no scheme", "updates.vellum.app/appcast.xml", false);
        row("feed", "garbage", "not a url at all", false);
        row("feed", "space in host", "https://updates vellum.app/", false);
        row("feed", "empty", "", false);

        const QString key = keyOf(32);
        row("key", "32 bytes", key, true);
        row("key", "31 bytes", keyOf(31), false);
        row("key", "33 bytes", keyOf(33), false);
        row("key", "line break inside", QString(key).insert(20, QLatin1Char('\n')), false);
        row("key", "CRLF inside", QString(key).insert(20, QStringLiteral("\r\n")), false);
        row("key", "trailing line break", key + QLatin1Char('\n'), false);
        row("key", "spaces inside", QString(key).insert(8, QStringLiteral("  ")), false);
        row("key", "leading space", QLatin1Char(' ') + key, false);
        row("key", "padding left off", key.chopped(1), false);
        row("key", "URL-safe alphabet",
            QString(key).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')), false);
        row("key", "not Base64", QStringLiteral("this is not a key, not even close!!!!!!!!!!"), false);
        row("key", "empty", QString(), false);

        row("email", "dots, plus, three-label domain", address, true);
        row("email", "plain", "feedback@vellum.app", true);
        row("email", "every allowed symbol", "a.!#$%&'*+/=?^_`{|}~-z@x-y.example", true);
        row("email", "domain without a dot", "feedback@localhost", false);
        row("email", "empty domain label", "feedback@vellum..app", false);
        row("email", "trailing dot", "feedback@vellum.app.", false);
        row("email", "no local part", "@vellum.app", false);
        row("email", "two at signs", "feed@back@vellum.app", false);
        row("email", "space", "feed back@vellum.app", false);
        row("email", "display name", "Vellum <feedback@vellum.app>", false);
        row("email", "trailing line break", "feedback@vellum.app\n", false);
        row("email", "second line", "feedback@vellum.app\nx@y.z", false);
        row("email", "non-ASCII", QStringLiteral("rené@vellum.app"), false);
        row("email", "empty", "", false);

        row("distribution", "beta", "beta", true);
        row("distribution", "Beta", "Beta", false);
        row("distribution", "BETA", "BETA", false);
        row("distribution", "beta with space", "beta ", false);
        row("distribution", "release", "release", false);
        row("distribution", "empty", "", false);
    }

    void accepts()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        if (field == QLatin1String("distribution")) {
            QCOMPARE(!ReleaseInfo::isLocalDistribution(text), accepted);
            return;
        }
        const auto given = [&](QStringView name) { return field == name ? std::optional(text) : std::nullopt; };
        const ReleaseConfiguration configuration(given(u"feed"), given(u"key"), given(u"email"));
        std::optional<QString> kept = configuration.publicKey() ? configuration.publicKey() : configuration.feedbackEmail();
        if (configuration.feedURL())
            kept = configuration.feedURL()->toString();
        QCOMPARE(kept, accepted ? std::optional(text) : std::nullopt);
    }

    void feedbackDraft_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << address << "Brimfold feedback" << "It works.";
        QTest::newRow("reserved characters")
            << address << "a&b=c?d#e" << "x=1&y=2?z #hash %20 stays + plus; slash/ 'quote' \"double\"";
        QTest::newRow("line breaks")
            << address << "Report" << "Line one\nLine two\r\n\nBrimfold 0.1.0 · Beta · Build —\n";
        QTest::newRow("non-ASCII") << address << "Rückmeldung — ملاحظات" << "لقطة الشاشة 😀 café ñ";
        QTest::newRow("empty subject and body") << address << "" << "";
        QTest::newRow("address with ? and %") << "o'brien?x%41#y@vellum.app" << "s" << "b";
        QTest::newRow("no address") << QString() << "s" << "b";
        QTest::newRow("address refused") << "feedback@localhost" << "s" << "b";
    }

    void feedbackDraft()
    {
        QFETCH(QString, email);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const ReleaseConfiguration configuration(std::nullopt, std::nullopt,
                                                 email.isNull() ? std::nullopt : std::optional(email));
        const std::optional<QUrl> draft = configuration.feedbackDraftURL(subject, body);
        if (!configuration.feedbackEmail()) {
            QCOMPARE(draft, std::nullopt);
            return;
        }
        QVERIFY(draft);
        // What the mail program gets is the text of the link: read it back from that.
        const QString text = draft->toString(QUrl::FullyEncoded);
        QVERIFY2(text.startsWith(QStringLiteral("mailto:")), qPrintable(text));
        const QUrl url(text, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.path(QUrl::FullyDecoded), email);
        QVERIFY(!url.hasFragment());
        const QList<std::pair<QString, QString>> items{{"subject", subject}, {"body", body}};
        QCOMPARE(QUrlQuery(url).queryItems(QUrl::FullyDecoded), items);
        // Mail programs read "+" as a plus and need spaces and line breaks escaped.
        const QString query = url.query(QUrl::FullyEncoded);
        QVERIFY2(!query.contains(QLatin1Char(' ')) && !query.contains(QLatin1Char('\n')), qPrintable(query));
        QCOMPARE(query.count(QLatin1Char('&')), 1);
    }

    void releaseNotes()
    {
        const QString source = QFINDTESTDATA("../../data/ReleaseNotes.html");
        QVERIFY(!source.isEmpty());
        const QString path = ReleaseInfo::releaseNotesPath();
        QVERIFY(QFileInfo(path).isFile());
        // A copy installed into the configured prefix would come first.
        QVERIFY2(path == QFileInfo(source).canonicalFilePath()
                     || path.endsWith(QStringLiteral("/share/brimfold/ReleaseNotes.html")),
                 qPrintable(path));
    }
};

QTEST_GUILESS_MAIN(TestReleaseConfiguration)
#include "tst_releaseconfiguration.moc"
