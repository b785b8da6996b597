#include "FakeUrlOpener.h"
#include "platform/UrlOpener.h"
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
    void feedURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://updates.vellum.app/brimfold/appcast.xml" << true;
        QTest::newRow("https with port and query") << "https://vellum.app:8443/feed?channel=beta" << true;
        QTest::newRow("http") << "http://updates.vellum.app/appcast.xml" << false;
        QTest::newRow("other scheme") << "ftp://updates.vellum.app/appcast.xml" << false;
        QTest::newRow("user name") << "https://admin@updates.vellum.app/appcast.xml" << false;
        QTest::newRow("user and password") << "https://admin:secret@updates.vellum.app/appcast.xml" << false;
        QTest::newRow("password only") << "https://:secret@updates.vellum.app/appcast.xml" << false;
        QTest::newRow("empty host") << "https:///appcast.xml" << false;
        QTest::newRow("no authority") << "https:appcast.xml" << false;
        QTest::newRow("no scheme") << "updates.vellum.app/appcast.xml" << false;
        QTest::newRow("garbage") << "not a url at all" << false;
        QTest::newRow("space in host") << "https://updates vellum.app/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void feedURL()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const ReleaseConfiguration configuration(url, std::nullopt, std::nullopt);
        QCOMPARE(configuration.feedURL().has_value(), accepted);
        if (accepted)
            QCOMPARE(configuration.feedURL()->scheme(), QStringLiteral("https"));
    }

    void publicKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        const QString key = keyOf(32);
        QTest::newRow("32 bytes") << key << true;
        QTest::newRow("31 bytes") << keyOf(31) << false;
        QTest::newRow("33 bytes") << keyOf(33) << false;
        QTest::newRow("line break inside") << QString(key).insert(20, QLatin1Char('\n')) << false;
        QTest::newRow("CRLF inside") << QString(key).insert(20, QStringLiteral("\r\n")) << false;
        QTest::newRow("trailing line break") << key + QLatin1Char('\n') << false;
        QTest::newRow("spaces inside") << QString(key).insert(8, QStringLiteral("  ")) << false;
        QTest::newRow("leading space") << QLatin1Char(' ') + key << false;
        QTest::newRow("padding left off") << key.chopped(1) << false;
        QTest::newRow("URL-safe alphabet")
            << QString(key).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'))
            << false;
        QTest::newRow("not Base64") << QStringLiteral("this is not a key, not even close!!!!!!!!!!") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void publicKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        const ReleaseConfiguration configuration(std::nullopt, key, std::nullopt);
        QCOMPARE(configuration.publicKey().has_value(), accepted);
        if (accepted)
            QCOMPARE(*configuration.publicKey(), key);
    }

    void feedbackEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("dots, plus, three-label domain") << address << true;
        QTest::newRow("plain") << "feedback@vellum.app" << true;
        QTest::newRow("every allowed symbol") << "a.!#$%&'*+/=?^_`{|}~-z@x-y.example" << true;
        QTest::newRow("domain without a dot") << "feedback@localhost" << false;
        QTest::newRow("empty domain label") << "feedback@vellum..app" << false;
        QTest::newRow("trailing dot") << "feedback@vellum.app." << false;
        QTest::newRow("no local part") << "@vellum.app" << false;
        QTest::newRow("two at signs") << "feed@back@vellum.app" << false;
        QTest::newRow("space") << "feed back@vellum.app" << false;
        QTest::newRow("display name") << "Vellum <feedback@vellum.app>" << false;
        QTest::newRow("trailing line break") << "feedback@vellum.app\n" << false;
        QTest::newRow("second line") << "feedback@vellum.app\nx@y.z" << false;
        QTest::newRow("non-ASCII") << "rené@vellum.app" << false;
        QTest::newRow("empty") << "" << false;
    }

    void feedbackEmail()
    {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        const ReleaseConfiguration configuration(std::nullopt, std::nullopt, email);
        QCOMPARE(configuration.feedbackEmail(), accepted ? std::optional(email) : std::nullopt);
    }

    void updatesConfigured_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        const QString feed = QStringLiteral("https://updates.vellum.app/appcast.xml");
        QTest::newRow("feed and key") << feed << keyOf(32) << true;
        QTest::newRow("invalid key") << feed << keyOf(31) << false;
        QTest::newRow("invalid feed") << "http://updates.vellum.app/appcast.xml" << keyOf(32) << false;
    }

    void updatesConfigured()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        QCOMPARE(ReleaseConfiguration(feed, key, address).updatesConfigured(), configured);
        QVERIFY(!ReleaseConfiguration(std::nullopt, key, std::nullopt).updatesConfigured());
        QVERIFY(!ReleaseConfiguration(feed, std::nullopt, std::nullopt).updatesConfigured());
    }

    void noDraftWithoutAddress()
    {
        const QString subject = QStringLiteral("Brimfold feedback");
        const QString body = QStringLiteral("Hello");
        QCOMPARE(ReleaseConfiguration().feedbackDraftURL(subject, body), std::nullopt);
        QCOMPARE(ReleaseConfiguration(std::nullopt, std::nullopt, QStringLiteral("feedback@localhost"))
                     .feedbackDraftURL(subject, body),
                 std::nullopt);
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
    }

    void feedbackDraft()
    {
        QFETCH(QString, email);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const ReleaseConfiguration configuration(std::nullopt, std::nullopt, email);
        QVERIFY(configuration.feedbackEmail());
        const std::optional<QUrl> draft = configuration.feedbackDraftURL(subject, body);
        QVERIFY(draft);
        // What the mail program gets is the text of the link: read it back from that.
        const QString text = draft->toString(QUrl::FullyEncoded);
        QVERIFY2(text.startsWith(QStringLiteral("mailto:")), qPrintable(text));
        const QUrl url(text, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(QUrl::FullyDecoded), email);
        QVERIFY(!url.hasFragment());
        const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).first, QStringLiteral("subject"));
        QCOMPARE(items.at(0).second, subject);
        QCOMPARE(items.at(1).first, QStringLiteral("body"));
        QCOMPARE(items.at(1).second, body);
        // Mail programs read "+" as a plus and need spaces and line breaks escaped.
        const QString query = url.query(QUrl::FullyEncoded);
        QVERIFY2(!query.contains(QLatin1Char(' ')) && !query.contains(QLatin1Char('\n')), qPrintable(query));
        QCOMPARE(query.count(QLatin1Char('&')), 1);
    }

    void localDistribution_data()
    {
        QTest::addColumn<QString>("distribution");
        QTest::addColumn<bool>("local");
        QTest::newRow("beta") << "beta" << false;
        QTest::newRow("Beta") << "Beta" << true;
        QTest::newRow("BETA") << "BETA" << true;
        QTest::newRow("beta with space") << "beta " << true;
        QTest::newRow("release") << "release" << true;
        QTest::newRow("empty") << "" << true;
    }

    void localDistribution()
    {
        QFETCH(QString, distribution);
        QFETCH(bool, local);
        QCOMPARE(ReleaseInfo::isLocalDistribution(distribution), local);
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

        FakeUrlOpener opener;
        ReleaseInfo::showReleaseNotes(opener);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }
};

QTEST_GUILESS_MAIN(TestReleaseConfiguration)
#include "tst_releaseconfiguration.moc"
