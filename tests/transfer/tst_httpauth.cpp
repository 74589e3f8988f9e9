/*
 * Runs downloads and uploads against servers that demand a password and checks how often the user
 * is asked, what the dialog shows and what goes over the wire. nginx covers plain Basic
 * authentication; two small servers in this program cover Digest, mixed challenges and redirects.
 * A test usually creates a driver with answer(), starts a job with startJob(), gives it a delegate
 * and compares the outcome with the entries in m_shown. Given answers are remembered for the whole
 * process, so init() forgets them before each row. Log lines pile up over the run and are searched
 * for passwords at the end.
 */
#include "modaldriver.h"
#include "nginxfixture.h"
#include "scriptedserver.h"
#include "transfertest.h"

#include <LintraHost/jobuidelegate.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/passworddialog.h>
#include <LintraHost/statjob.h>
#include <LintraHost/transfersettings.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Fetch;

namespace {

// Every line of the "zel.*" categories, debug included.
QStringList logLines;
// Receives every message after captureLog() has looked at it, and is put back by
// cleanupTestCase().
QtMessageHandler previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category may be null. Messages of other categories are passed on but not kept.
    if (context.category && QByteArray(context.category).startsWith("zel."))
        logLines.append(message);
    previousHandler(type, context, message);
}

// What one password dialog showed.
struct Shown {
    QString title;
    QString prompt;
    QString realm;
    // Empty while the dialog hides its refusal label, as it does at the first question.
    QString refusal;
    // The name the dialog offered, read before the test types its own.
    QString user;
    bool passwordHidden = false;
    bool overWindow = false;
};

// Answers each request with what reply() makes of its head, then closes.
// For what nginx does not do: a redirect to another server after the
// credentials were accepted.
class ReplyServer : public ScriptedServer
{
public:
    // The base class runs the script once for a connection, so reply() sees one head for each
    // connection and a retry arrives on a new one.
    explicit ReplyServer(const std::function<QByteArray(const QByteArray &head)> &reply)
        : ScriptedServer([reply](QTcpSocket *socket, const QByteArray &head) {
            socket->write(reply(head));
            // Closes only after the queued reply has been written out.
            socket->disconnectFromHost();
        })
    {
    }
};

// Digest authentication as a server checks it: every request must carry a
// response to the current nonce made with the right password; anything
// else gets a new challenge. PUT bodies are stored.
class DigestServer : public QTcpServer
{
public:
    // For challenges "MD5 SHA-256" a refused request gets two Digest lines, MD5 first. The order
    // matters to the tests, which expect the client to answer the first one.
    DigestServer(const QByteArray &challenges, const QByteArray &password)
        : m_challenges(challenges)
        , m_password(password)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path)); }

    // The one nonce that valid() accepts at the moment. It changes when a stale answer is given,
    // and from then on responses made with the old one are refused.
    QByteArray nonce = "first-nonce";
    // Answer the next correct response with a new nonce marked stale.
    bool staleOnce = false;
    // Counts the requests answered with 200 or 201; challenged counts those answered with 401.
    // Together they give the number of complete requests.
    int accepted = 0;
    int challenged = 0;
    // The body of the latest accepted PUT; the body of a refused one is dropped.
    QByteArray stored;
    // One entry for each complete request, in order of arrival, and an empty one where the header
    // was absent. Tests use it to count requests as well as to look into them.
    QList<QByteArray> authorizations;

private:
    // Reading starts at the blank behind the scheme, so a value without a blank gives an empty
    // hash. From Digest nc=00000001, qop="auth" come nc with 00000001 and qop with auth, the
    // quotes removed. A name that appears twice keeps its last value.
    static QHash<QByteArray, QByteArray> params(const QByteArray &value)
    {
        // Enough for what a client sends: name=token or name="quoted".
        QHash<QByteArray, QByteArray> out;
        qsizetype i = value.indexOf(' ');
        while (i >= 0 && i < value.size()) {
            while (i < value.size() && (value.at(i) == ' ' || value.at(i) == ','))
                ++i;
            const qsizetype eq = value.indexOf('=', i);
            if (eq < 0)
                break;
            const QByteArray name = value.mid(i, eq - i).trimmed();
            i = eq + 1;
            QByteArray v;
            if (i < value.size() && value.at(i) == '"') {
                for (++i; i < value.size() && value.at(i) != '"'; ++i) {
                    // The backslash is dropped and the character behind it is kept, so an escaped
                    // quote does not end the value.
                    if (value.at(i) == '\\')
                        ++i;
                    v += value.at(i);
                }
                ++i;
            } else {
                // An unquoted value runs to the next comma or, for the last parameter, to the end
                // of the header.
                const qsizetype end = value.indexOf(',', i);
                v = value.mid(i, end < 0 ? -1 : end - i).trimmed();
                i = end < 0 ? value.size() : end;
            }
            out.insert(name, v);
        }
        return out;
    }

    // Returns lower-case hex and not raw bytes, because the outer Digest hash is taken over the
    // hex text of the two inner ones. A name that starts with SHA-256 selects that hash, and any
    // other name selects MD5.
    static QByteArray h(const QByteArray &algorithm, const QByteArray &data)
    {
        return QCryptographicHash::hash(data, algorithm.startsWith("SHA-256") ? QCryptographicHash::Sha256
                                                                                : QCryptographicHash::Md5).toHex();
    }

    // Repeats the client's computation with the server's own password and compares the results.
    // The first inner hash covers user, realm and password, the second the method and target, so a
    // response made for GET does not fit a PUT of the same path.
    bool valid(const QByteArray &method, const QByteArray &target, const QByteArray &authorization) const
    {
        if (!authorization.startsWith("Digest "))
            return false;
        const auto p = params(authorization);
        const QByteArray algorithm = p.value("algorithm");
        // uri has to equal the target of the request line, query included, and opaque has to come
        // back as it was sent. The challenge offers auth-int too, but the formula below is the one
        // for auth, so only that is accepted.
        if (p.value("username") != "lintra" || p.value("realm") != "digest tests" || p.value("nonce") != nonce
            || p.value("uri") != target || p.value("qop") != "auth" || p.value("nc").size() != 8
            || p.value("cnonce").isEmpty() || p.value("opaque") != "opaque-value" || !m_challenges.contains(algorithm))
            return false;
        const QByteArray ha1 = h(algorithm, "lintra:digest tests:" + m_password);
        const QByteArray ha2 = h(algorithm, method + ':' + target);
        return p.value("response")
            == h(algorithm, ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ":auth:" + ha2);
    }

    // Runs whenever data arrives and parses the buffer from its start each time. Until head and
    // body are complete it records nothing and sends nothing, so a request that comes in pieces
    // still counts once.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimmed() calls below remove.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        QByteArray authorization;
        qint64 length = 0;
        for (const QByteArray &line : lines) {
            const QByteArray lower = line.toLower();
            // The lower-cased copy only finds the header, as header names ignore case. The value
            // is cut from the original line, because the password hash covers the case of what it
            // holds. 14 is the length of the name with its colon.
            if (lower.startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
            if (lower.startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // With the head's last line ending at 200 and a body of 9 bytes, 200 + 4 + 9 = 213 bytes
        // are needed. Without a Content-Length the length stays 0 and the request is complete with
        // its head.
        if (buffer.size() < end + 4 + length)
            return; // the body is still coming
        const QByteArray body = buffer.mid(end + 4, length);
        authorizations.append(authorization);
        QByteArray answer;
        // While staleOnce is set even a correct response goes to the other branch, which sends the
        // new nonce.
        if (valid(requestLine.value(0), requestLine.value(1), authorization) && !staleOnce) {
            ++accepted;
            if (requestLine.value(0) == "PUT") {
                stored = body;
                answer = "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n";
            } else {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n";
            }
        } else {
            QByteArray stale;
            // Checked before the nonce changes, since the response was made with the old one. A
            // request without credentials, or with wrong ones, leaves staleOnce set, so the stale
            // answer waits for the first correct response.
            if (staleOnce && valid(requestLine.value(0), requestLine.value(1), authorization)) {
                staleOnce = false;
                nonce = "second-nonce";
                stale = ", stale=true";
            }
            ++challenged;
            answer = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n";
            for (const QByteArray &algorithm : m_challenges.split(' ')) {
                answer += "WWW-Authenticate: Digest realm=\"digest tests\", qop=\"auth,auth-int\", algorithm=" + algorithm
                    + ", nonce=\"" + nonce + "\", opaque=\"opaque-value\"" + stale + "\r\n";
            }
            // Basic is offered last, but valid() refuses it. A client that chose it would be
            // challenged again, which the counts in digest() would show.
            answer += "WWW-Authenticate: Basic realm=\"digest tests\"\r\n";
        }
        // The body belongs to the 200 answer alone, and its 9 bytes agree with the Content-Length
        // written above.
        socket->write(answer + "Connection: close\r\n\r\n" + (answer.startsWith("HTTP/1.1 200") ? "digest ok" : ""));
        socket->disconnectFromHost();
        // buffer is a reference into this hash, so the entry may go only when nothing reads it any
        // more.
        m_pending.remove(socket);
    }

    QByteArray m_challenges; // algorithms offered, blank-separated
    QByteArray m_password;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

// The password question of downloads and uploads, with the real dialog,
// against nginx's Basic authentication.
class tst_HttpAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void question_data();
    void question();
    void urlCredentialsFirst_data();
    void urlCredentialsFirst();
    void withoutDelegate_data();
    void withoutDelegate();
    void killedWhileAsking();
    void oneQuestionForJobsAtOnce_data();
    void oneQuestionForJobsAtOnce();
    void challengeAmongOthers_data();
    void challengeAmongOthers();
    void digest_data();
    void digest();
    void digestUserNameStaysInItsHeader();
    void redirectDropsCredentials_data();
    void redirectDropsCredentials();

private:
    // Starts a download (upload false) or an upload of "upload me" to path
    // below /auth/.
    FileCopyJob *startJob(bool upload, const QUrl &url);
    // Answers each password dialog with the next of answers: a password,
    // or a null string for Cancel.
    std::unique_ptr<ModalDriver> answer(const QStringList &answers);

    NginxFixture m_nginx;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    // Tests attach it to single jobs or set it as the default; cleanup() takes the default back.
    JobUiDelegate m_delegate;
    // One entry for each dialog that answer() has handled since init(), so its size is the number
    // of questions asked.
    QList<Shown> m_shown;
};

void tst_HttpAuth::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    // The https rows connect to a server that presents the fixture's own certificate, which has to
    // be accepted first.
    TransferSettings::setAdditionalCaCertificates(QSslCertificate::fromPath(m_nginx.certificatePath()));
    QVERIFY(m_nginx.writeFile(QStringLiteral("a.txt"), "behind the password\n"));
    // The search for passwords in the log is only worth something when debug messages are produced
    // too.
    QLoggingCategory::setFilterRules(QStringLiteral("zel.*.debug=true"));
    previousHandler = qInstallMessageHandler(captureLog);
}

void tst_HttpAuth::init()
{
    // Without this a password given in one row would answer the question of the next, and the
    // dialog that row waits for would not appear.
    JobUiDelegate::forgetCredentials();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Document window"));
    m_window->show();
    m_shown.clear();
}

void tst_HttpAuth::cleanup()
{
    m_window.reset();
    m_dir.reset();
    // Some tests set the default and may return early at a failed check, so it is taken back here
    // and not in the tests.
    JobWidgets::setDefaultUiDelegate(nullptr);
}

void tst_HttpAuth::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    // Neither the right password nor a wrong one was ever logged.
    for (const QString &line : std::as_const(logLines)) {
        QVERIFY2(!line.contains(m_nginx.password()) && !line.contains(QLatin1String("wrong-one")), qPrintable(line));
        // Basic authentication sends name and password joined by a colon in Base64, so a logged
        // request header would give the password away in this form.
        QVERIFY2(!line.contains(QString::fromLatin1(QByteArray("lintra:" + m_nginx.password().toUtf8()).toBase64())),
                 qPrintable(line));
    }
}

FileCopyJob *tst_HttpAuth::startJob(bool upload, const QUrl &url)
{
    FileCopyJob *job;
    if (upload) {
        const QString source = m_dir->filePath(QStringLiteral("source.txt"));
        writeFile(source, "upload me");
        job = file_copy(QUrl::fromLocalFile(source), url, -1, Overwrite | HideProgressInfo);
    } else {
        const QString dest = m_dir->filePath(QStringLiteral("download"));
        // The destination is there already and empty, so the download takes the path that replaces
        // a file.
        writeFile(dest, QByteArray());
        job = file_copy(url, QUrl::fromLocalFile(dest), 0600, Overwrite | HideProgressInfo);
    }
    // Set before the job runs, because the dialog is to have this window as its parent, which
    // answer() records in overWindow.
    JobWidgets::setWindow(job, m_window.get());
    return job;
}

// Notes what the dialog shows before typing anything, then answers by position. With a wrong and a
// right password, the first dialog gets the wrong one and the second the right one. A question
// beyond the end of the list is cancelled but still recorded, so it fails the count in the test
// and does not block the run.
std::unique_ptr<ModalDriver> tst_HttpAuth::answer(const QStringList &answers)
{
    return std::unique_ptr<ModalDriver>(ModalDriver::whenShown<PasswordDialog>([this, answers](PasswordDialog *dialog) {
        Shown shown;
        shown.title = dialog->windowTitle();
        shown.prompt = dialog->findChild<QLabel *>(QStringLiteral("prompt"))->text();
        shown.realm = dialog->findChild<QLabel *>(QStringLiteral("realm"))->text();
        auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("refusal"));
        // Asks whether the label would show along with the dialog, whatever the state of the
        // dialog itself.
        shown.refusal = refusal->isVisibleTo(dialog) ? refusal->text() : QString();
        auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("userName"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password"));
        shown.user = user->text();
        shown.passwordHidden = password->echoMode() == QLineEdit::Password;
        shown.overWindow = dialog->parentWidget() == m_window.get();
        // Taken before the append, so the first dialog after init() has index 0.
        const int index = int(m_shown.size());
        m_shown.append(shown);
        const QString reply = index < answers.size() ? answers.at(index) : QString();
        // Tests for null and not for empty: an empty but non-null string would be typed in as a
        // password.
        if (reply.isNull()) {
            ModalDriver::click(dialog, "cancel");
            return;
        }
        user->setText(m_nginx.user());
        password->setText(reply);
        ModalDriver::click(dialog, "ok");
    }, true));
}

void tst_HttpAuth::question_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("error");

    const QString right = m_nginx.password();
    const QString wrong = QStringLiteral("wrong-one");
    // Left null on purpose, as that is what answer() takes for Cancel.
    const QString cancel;
    for (const bool upload : {false, true}) {
        const QByteArray kind = upload ? "upload, " : "download, ";
        QTest::newRow(kind + "right password") << upload << false << QStringList{right} << 0;
        QTest::newRow(kind + "right password over https") << upload << true << QStringList{right} << 0;
        QTest::newRow(kind + "wrong, then right") << upload << false << QStringList{wrong, right} << 0;
        QTest::newRow(kind + "cancel") << upload << false << QStringList{cancel} << int(ErrorAccessDenied);
        QTest::newRow(kind + "wrong, then cancel") << upload << false << QStringList{wrong, cancel}
                                                   << int(ErrorAccessDenied);
        // Three refusals have to end the job. A fourth question would make m_shown longer than the
        // list and fail the row.
        QTest::newRow(kind + "wrong three times") << upload << false << QStringList{wrong, wrong, wrong}
                                                  << int(ErrorAccessDenied);
    }
}

// Works in stages: first the job of the row, then further jobs on the same server that must use
// the remembered answer, then a job on the other port that must ask again. Rows that expect an
// error stop after the first stage, since they leave no accepted answer to reuse.
void tst_HttpAuth::question()
{
    QFETCH(bool, upload);
    QFETCH(bool, https);
    QFETCH(QStringList, answers);
    QFETCH(int, error);

    // Each upload row gets its own target, such as up/upload,-right-password.txt, so the check
    // that a refused upload left no file cannot trip over the file of another row.
    const QString name = upload ? QStringLiteral("up/%1.txt").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                : QStringLiteral("a.txt");
    const QUrl url = m_nginx.url(NginxFixture::Auth, name, https);
    std::unique_ptr<ModalDriver> driver = answer(answers);
    FileCopyJob *job = startJob(upload, url);
    JobWidgets::setUiDelegate(job, &m_delegate);
    const Outcome outcome = runJob(job);

    QCOMPARE(m_shown.size(), answers.size());
    QCOMPARE(outcome.error, error);
    for (int i = 0; i < m_shown.size(); ++i) {
        const Shown &shown = m_shown.at(i);
        QCOMPARE(shown.title, QStringLiteral("Authentication Required"));
        QVERIFY2(shown.prompt.contains(QStringLiteral("127.0.0.1:%1").arg(https ? m_nginx.httpsPort() : m_nginx.port())),
                 qPrintable(shown.prompt));
        QCOMPARE(shown.realm, QStringLiteral("Realm: Lintra tests"));
        // The first dialog starts without a name or a refusal. Each later one offers the name
        // typed before and says that it was refused.
        QCOMPARE(shown.user, i == 0 ? QString() : m_nginx.user());
        QCOMPARE(shown.refusal.isEmpty(), i == 0);
        QVERIFY(shown.passwordHidden);
        QVERIFY(shown.overWindow);
        for (const QString &text : {shown.title, shown.prompt, shown.realm, shown.refusal})
            QVERIFY2(!text.contains(m_nginx.password()) && !text.contains(QLatin1String("wrong-one")), qPrintable(text));
    }
    QVERIFY(!outcome.text.contains(m_nginx.password()) && !outcome.text.contains(QLatin1String("wrong-one")));
    QVERIFY(m_window->windowTitle() == QLatin1String("Document window"));
    if (error) {
        QCOMPARE(outcome.text, QStringLiteral("The server answered 401 Unauthorized for %1.").arg(url.toString()));
        if (upload)
            QVERIFY(!QFile::exists(m_nginx.root() + QLatin1Char('/') + name));
        return;
    }
    // An upload is compared with the file in the server's directory, a download with the file that
    // was served.
    QCOMPARE(upload ? m_nginx.readFile(name) : readFile(m_dir->filePath(QStringLiteral("download"))),
             upload ? QByteArray("upload me") : m_nginx.readFile(name));

    // The answer holds for the rest of the process: the next jobs of the
    // realm, either way, do not ask.
    for (const bool again : {false, true}) {
        const QUrl next = m_nginx.url(NginxFixture::Auth, again ? QStringLiteral("up/again.txt") : QStringLiteral("a.txt"), https);
        FileCopyJob *nextJob = startJob(again, next);
        JobWidgets::setUiDelegate(nextJob, &m_delegate);
        QCOMPARE(runJob(nextJob).error, 0);
    }
    // A HEAD, as the checks after an upload make, has them too. (Not over
    // https: Qt's HTTP thread may keep OpenSSL state that the leak checker
    // reports at exit.)
    if (!https) {
        auto *stat = Fetch::stat(url, HideProgressInfo);
        JobWidgets::setUiDelegate(stat, &m_delegate);
        bool exists = false;
        connect(stat, &Job::result, this, [&exists](Job *job) { exists = static_cast<StatJob *>(job)->exists(); });
        QCOMPARE(runJob(stat).error, 0);
        QVERIFY(exists);
    }
    // The same number as after the first job: neither the two jobs nor the HEAD has asked.
    QCOMPARE(m_shown.size(), answers.size());
    // Plain assignment would destroy the old driver only after the new one exists, so the old one
    // goes first.
    driver.reset();

    // Only for that server: the same realm on the other port asks again.
    driver = answer({QString()});
    // A row over http turns to the https port here, and the other way round. The null answer
    // cancels, so the expected error and the one extra entry both show that a question came.
    FileCopyJob *other = startJob(false, m_nginx.url(NginxFixture::Auth, QStringLiteral("a.txt"), !https));
    JobWidgets::setUiDelegate(other, &m_delegate);
    QCOMPARE(runJob(other).error, int(ErrorAccessDenied));
    QCOMPARE(m_shown.size(), answers.size() + 1);
}

void tst_HttpAuth::urlCredentialsFirst_data()
{
    QTest::addColumn<QString>("urlPassword");
    QTest::addColumn<int>("questions");

    QTest::newRow("right password in the URL") << m_nginx.password() << 0;
    // The URL's password is tried first, and only its refusal leads to the dialog.
    QTest::newRow("wrong password in the URL") << QStringLiteral("wrong-one") << 1;
}

void tst_HttpAuth::urlCredentialsFirst()
{
    QFETCH(QString, urlPassword);
    QFETCH(int, questions);

    QUrl url = m_nginx.authUrl(QStringLiteral("a.txt"));
    // Replaces the password and keeps the user name, which the dialog is expected to offer.
    url.setPassword(urlPassword);
    std::unique_ptr<ModalDriver> driver = answer({m_nginx.password()});
    // Set as the default and not on the job, so this test also covers a job that has no delegate
    // of its own.
    JobWidgets::setDefaultUiDelegate(&m_delegate);
    const Outcome outcome = runJob(startJob(false, url));
    QCOMPARE(outcome.error, 0);
    QCOMPARE(m_shown.size(), questions);
    if (questions) // the name of the URL is offered
        QCOMPARE(m_shown.first().user, m_nginx.user());
}

void tst_HttpAuth::withoutDelegate_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("defaultDelegate"); // set, but the job's own is null

    QTest::newRow("download") << false << false;
    QTest::newRow("upload") << true << false;
    QTest::newRow("download, delegate taken away") << false << true;
}

void tst_HttpAuth::withoutDelegate()
{
    QFETCH(bool, upload);
    QFETCH(bool, defaultDelegate);

    // Batch jobs fail at once, as they always did.
    std::unique_ptr<ModalDriver> driver = answer({m_nginx.password()});
    if (defaultDelegate)
        JobWidgets::setDefaultUiDelegate(&m_delegate);
    const QUrl url = m_nginx.url(NginxFixture::Auth, upload ? QStringLiteral("up/batch.txt") : QStringLiteral("a.txt"));
    FileCopyJob *job = startJob(upload, url);
    // An explicit null on the job has to win over the default set above.
    if (defaultDelegate)
        JobWidgets::setUiDelegate(job, nullptr);
    const Outcome outcome = runJob(job);
    QCOMPARE(outcome.error, int(ErrorAccessDenied));
    QCOMPARE(outcome.text, QStringLiteral("The server answered 401 Unauthorized for %1.").arg(url.toString()));
    // The driver holds the right password, so a dialog by mistake would make the job succeed and
    // add an entry here.
    QCOMPARE(m_shown.size(), 0);
}

void tst_HttpAuth::killedWhileAsking()
{
    // The question goes with the job; nothing is reported afterwards.
    FileCopyJob *job = startJob(false, m_nginx.url(NginxFixture::Auth, QStringLiteral("a.txt")));
    JobWidgets::setUiDelegate(job, &m_delegate);
    // Turns null when the job is deleted, which is how the test learns of its end, as no result is
    // expected.
    QPointer<FileCopyJob> guard(job);
    int results = 0;
    connect(job, &Job::result, this, [&results] { ++results; });
    QPointer<PasswordDialog> shown;
    std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<PasswordDialog>([&shown, guard](PasswordDialog *dialog) {
        shown = dialog;
        // Kills the job from inside the dialog's own event loop, while the job is still waiting
        // for the answer.
        QVERIFY(guard && guard->kill());
    }));
    // The event loop that runs during this wait carries the job up to its question and then on to
    // its deletion.
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 30000);
    QVERIFY(driver->count() == 1);
    QTRY_VERIFY(!shown);
    // Gives a late result the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(results, 0);
}

void tst_HttpAuth::oneQuestionForJobsAtOnce_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("downloads") << false;
    QTest::newRow("uploads") << true;
}

// Starts three jobs before the event loop runs, so all of them are under way when the first
// question comes up. The jobs that did not ask have to wait for that answer and use it.
void tst_HttpAuth::oneQuestionForJobsAtOnce()
{
    QFETCH(bool, upload);

    // Documents opened together from one server: the answer to the first
    // question serves them all.
    std::unique_ptr<ModalDriver> driver = answer({m_nginx.password(), m_nginx.password(), m_nginx.password()});
    QList<QPointer<FileCopyJob>> jobs;
    int failures = 0;
    int results = 0;
    for (int i = 0; i < 3; ++i) {
        // Each job has its own files at both ends of an upload; the downloads share the served
        // file and differ in their destination.
        const QString dest = m_dir->filePath(QStringLiteral("download-%1").arg(i));
        const QString source = m_dir->filePath(QStringLiteral("source-%1").arg(i));
        writeFile(dest, QByteArray());
        writeFile(source, "upload me");
        FileCopyJob *job = upload
            ? file_copy(QUrl::fromLocalFile(source), m_nginx.url(NginxFixture::Auth, QStringLiteral("up/together-%1.txt").arg(i)),
                        -1, Overwrite | HideProgressInfo)
            : file_copy(m_nginx.url(NginxFixture::Auth, QStringLiteral("a.txt")), QUrl::fromLocalFile(dest), 0600,
                        Overwrite | HideProgressInfo);
        JobWidgets::setUiDelegate(job, &m_delegate);
        connect(job, &Job::result, this, [&failures, &results](Job *j) {
            ++results;
            failures += j->error() ? 1 : 0;
        });
        jobs.append(job);
    }
    QTRY_COMPARE_WITH_TIMEOUT(results, 3, 60000);
    QCOMPARE(failures, 0);
    // Right answers lie ready for three dialogs, so the jobs would succeed even if each one asked.
    // Only this count tells the difference.
    QCOMPARE(m_shown.size(), 1);
    // Finished jobs delete themselves a little later; waiting for that keeps them from reaching
    // into cleanup().
    QTRY_VERIFY(std::all_of(jobs.cbegin(), jobs.cend(), [](const QPointer<FileCopyJob> &job) { return job.isNull(); }));
}

void tst_HttpAuth::challengeAmongOthers_data()
{
    QTest::addColumn<QByteArray>("challenges"); // header lines
    QTest::addColumn<QString>("realm");         // empty: no question

    // The realm holds a comma and escaped quotes, so splitting the header at commas or stopping at
    // the first inner quote would cut it short.
    QTest::newRow("Basic, then another scheme on its own line")
        << QByteArray("WWW-Authenticate: Basic realm=\"first, \\\"quoted\\\"\"\r\nWWW-Authenticate: Negotiate\r\n")
        << QStringLiteral("first, \"quoted\"");
    // Commas separate parameters as well as challenges. Here Basic begins in the middle of a line,
    // and its realm is "second", not the "other" of the scheme before it.
    QTest::newRow("another scheme with parameters, then Basic")
        << QByteArray("WWW-Authenticate: Newauth realm=\"other\", type=1, Basic charset=\"UTF-8\", realm=\"second\"\r\n")
        << QStringLiteral("second");
    // What the server sends back in the request must not break its lines.
    QTest::newRow("control character in a Digest nonce")
        << QByteArray("WWW-Authenticate: Digest realm=\"digest\", qop=\"auth\", nonce=\"a\rX-Injected: 1\", Basic realm=\"plain\"\r\n")
        << QStringLiteral("plain");
    // With no scheme that a password could answer, the job must fail without asking.
    QTest::newRow("no Basic challenge") << QByteArray("WWW-Authenticate: Negotiate abc==\r\n") << QString();
}

void tst_HttpAuth::challengeAmongOthers()
{
    QFETCH(QByteArray, challenges);
    QFETCH(QString, realm);

    ReplyServer server([challenges](const QByteArray &head) {
        // Lower-cased because the client may write header names in any case; the line break in
        // front ties the match to the start of a line. The password itself is not compared, since
        // the test is about which challenge gets picked.
        if (!head.toLower().contains("\r\nauthorization: basic "))
            return "HTTP/1.1 401 Unauthorized\r\n" + challenges + "Content-Length: 0\r\nConnection: close\r\n\r\n";
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    QVERIFY(server.isListening());
    std::unique_ptr<ModalDriver> driver = answer({m_nginx.password()});
    FileCopyJob *job = startJob(false, server.url(QStringLiteral("doc.txt")));
    JobWidgets::setUiDelegate(job, &m_delegate);
    const Outcome outcome = runJob(job);
    // An empty realm marks the row without a question, so it stands for the error and for the
    // dialog count alike.
    QCOMPARE(outcome.error, realm.isEmpty() ? int(ErrorAccessDenied) : 0);
    QCOMPARE(m_shown.size(), realm.isEmpty() ? 0 : 1);
    if (!realm.isEmpty())
        QCOMPARE(m_shown.first().realm, QStringLiteral("Realm: ") + realm);
}

void tst_HttpAuth::digest_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QByteArray>("algorithms"); // offered, blank-separated; libcurl answers the first
    QTest::addColumn<bool>("asked");            // else the URL has the password
    QTest::addColumn<bool>("stale");

    for (const bool upload : {false, true}) {
        const QByteArray kind = upload ? "upload, " : "download, ";
        QTest::newRow(kind + "MD5") << upload << QByteArray("MD5") << false << false;
        QTest::newRow(kind + "SHA-256") << upload << QByteArray("SHA-256") << false << false;
        QTest::newRow(kind + "MD5 and SHA-256") << upload << QByteArray("MD5 SHA-256") << false << false;
        QTest::newRow(kind + "asked") << upload << QByteArray("SHA-256") << true << false;
        // Asked as well, because the second job of this row uses a URL without a password and
        // depends on the remembered answer.
        QTest::newRow(kind + "stale nonce") << upload << QByteArray("SHA-256") << true << true;
    }
}

void tst_HttpAuth::digest()
{
    QFETCH(bool, upload);
    QFETCH(QByteArray, algorithms);
    QFETCH(bool, asked);
    QFETCH(bool, stale);

    // A colon and an @ are separators in the credentials of a URL, and Digest joins its hash input
    // with colons, so this password shows whether it gets through all of them whole.
    const QByteArray password = "d1gest:p@ss";
    DigestServer server(algorithms, password);
    QVERIFY(server.isListening());
    // The query has to turn up in the uri parameter too, since the server compares it with the
    // full request target.
    QUrl url = server.url(QStringLiteral("dir/doc.txt?x=1"));
    if (!asked) {
        url.setUserName(QStringLiteral("lintra"));
        url.setPassword(QString::fromLatin1(password));
    }
    std::unique_ptr<ModalDriver> driver = answer({QString::fromLatin1(password)});
    FileCopyJob *job = startJob(upload, url);
    JobWidgets::setUiDelegate(job, &m_delegate);
    QCOMPARE(runJob(job).error, 0);
    QCOMPARE(m_shown.size(), asked ? 1 : 0);
    // One challenge and one accepted response make two requests. That holds with a dialog in
    // between too: the first challenge is answered, not fetched again.
    QCOMPARE(server.accepted, 1);
    QCOMPARE(server.challenged, 1);
    // The added comma lets the search below match even when algorithm is the last parameter. The
    // comma also ends the name, so SHA-256 does not match a longer name that begins with it.
    const QByteArray sent = server.authorizations.last() + ',';
    QVERIFY2(sent.contains(" algorithm=" + algorithms.split(' ').first() + ','), sent.constData());
    if (upload)
        QCOMPARE(server.stored, QByteArray("upload me"));
    else
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("download"))), QByteArray("digest ok"));
    if (!stale)
        return;

    // A stale nonce is answered with the new one, without a question.
    server.staleOnce = true;
    // The correct response to first-nonce is turned down with second-nonce and stale=true. The
    // response to that one is accepted, which brings the count to 2 while the number of dialogs
    // stays at 1.
    FileCopyJob *next = startJob(upload, server.url(QStringLiteral("dir/doc.txt?x=1")));
    JobWidgets::setUiDelegate(next, &m_delegate);
    QCOMPARE(runJob(next).error, 0);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(server.accepted, 2);
    QVERIFY(server.authorizations.last().contains("nonce=\"second-nonce\""));
    // Digest exists to keep the password off the wire, so no header of either job may hold it in
    // plain form.
    for (const QByteArray &sent : std::as_const(server.authorizations))
        QVERIFY2(!sent.contains(password), sent.constData());
}

void tst_HttpAuth::digestUserNameStaysInItsHeader()
{
    // A name from a URL may hold anything, line breaks included.
    DigestServer server("SHA-256", "pw");
    QVERIFY(server.isListening());
    QUrl url = server.url(QStringLiteral("doc.txt"));
    // Copied as it is into the Authorization header, this name would start a header line of its
    // own.
    url.setUserName(QStringLiteral("lin\r\nX-Injected: tra"));
    url.setPassword(QStringLiteral("pw"));
    // Neither the job nor the default has a delegate, so nobody is asked for another name and the
    // job ends with the 401.
    QCOMPARE(runJob(startJob(false, url)).error, int(ErrorAccessDenied));
    // Such a name is never sent: only the first request, without credentials, went out.
    QCOMPARE(server.authorizations.size(), 1);
    QCOMPARE(server.authorizations.first(), QByteArray());
}

void tst_HttpAuth::redirectDropsCredentials_data()
{
    QTest::addColumn<bool>("asked"); // else in the URL
    QTest::newRow("credentials of the URL") << false;
    QTest::newRow("credentials the user gave") << true;
}

void tst_HttpAuth::redirectDropsCredentials()
{
    QFETCH(bool, asked);

    ReplyServer other([](const QByteArray &) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    ReplyServer first([&other](const QByteArray &head) {
        if (!head.toLower().contains("\r\nauthorization: basic "))
            return QByteArray("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"first\"\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
        // Redirects only after credentials have come, so the client holds them at the moment it
        // turns to the other server.
        return "HTTP/1.1 302 Found\r\nLocation: " + other.url(QStringLiteral("moved.txt")).toEncoded()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    QVERIFY(first.isListening() && other.isListening());
    QUrl url = first.url(QStringLiteral("doc.txt"));
    if (!asked) {
        url.setUserName(m_nginx.user());
        url.setPassword(m_nginx.password());
    }
    std::unique_ptr<ModalDriver> driver = answer({m_nginx.password()});
    FileCopyJob *job = startJob(false, url);
    JobWidgets::setUiDelegate(job, &m_delegate);
    const Outcome outcome = runJob(job);
    QCOMPARE(outcome.error, 0);
    QCOMPARE(m_shown.size(), asked ? 1 : 0);
    // One request without credentials and one with them, in both rows: even those from the URL are
    // sent only after the challenge.
    QCOMPARE(first.heads.size(), 2);
    QCOMPARE(other.heads.size(), 1);
    // Searches the whole head for the bare word, so a header of any scheme would be found.
    QVERIFY2(!other.heads.first().toLower().contains("authorization"), other.heads.first().constData());
}

QTEST_MAIN(tst_HttpAuth)
#include "tst_httpauth.moc"
