#ifndef LINTRATEST_CHECKRESULT_H
#define LINTRATEST_CHECKRESULT_H

#include <QtCore/QString>
#include <QtTest/QTest>

namespace LintraTest {

/**
 * @brief The outcome of one check of a part.
 *
 * A failed check's message says in plain words what the part did wrong; a
 * skipped check's message says why the check did not apply to the part.
 */
struct CheckResult {
    /// Whether the part passed, failed, or the check did not apply.
    enum Outcome { Passed, Failed, Skipped };

    /// The check's name, followed by the document's file name for document checks.
    QString name;
    /// What came out of the check.
    Outcome outcome = Passed;
    /// What went wrong, or why the check was skipped; may be empty for a pass.
    QString message;

    /// True when the part passed the check.
    bool passed() const { return outcome == Passed; }
    /// True when the part failed the check.
    bool failed() const { return outcome == Failed; }
};

} // namespace LintraTest

/**
 * @brief Runs a check inside a QtTest function: a failed check fails the test
 * function with the check's message, a skipped one skips it.
 *
 *     LINTRATEST_VERIFY(tester.checkActivationByClick());
 */
#define LINTRATEST_VERIFY(check)                                                                                  \
    do {                                                                                                           \
        const LintraTest::CheckResult lintraTestResult_ = (check);                                                 \
        if (lintraTestResult_.outcome == LintraTest::CheckResult::Skipped)                                         \
            QSKIP(qPrintable(lintraTestResult_.message));                                                          \
        QVERIFY2(lintraTestResult_.passed(),                                                                       \
                 qPrintable(lintraTestResult_.name + QStringLiteral(": ") + lintraTestResult_.message));           \
    } while (false)

#endif
