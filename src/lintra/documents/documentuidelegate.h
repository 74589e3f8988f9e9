#ifndef LINTRA_DOCUMENTUIDELEGATE_H
#define LINTRA_DOCUMENTUIDELEGATE_H

#include <Lintra/lintra_export.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

class QWidget;

namespace Lintra {

class ReadOnlyPart;

// How a document part asks its user about its document: a file that
// another program changed or deleted, a save that would overwrite a newer
// version, a save that would lose characters, the target of a Save As.
// The base class asks with message boxes and the file dialog over the
// part's widget; a shell may put its own questions in their place, and a
// test answers through one without any dialog.
//
// A part uses its own delegate (ReadOnlyPart::setUiDelegate()), else the
// application's (setDefault()), else a built-in instance of this class.
// Every question may run a modal loop, in which the part may go away.
class LINTRA_EXPORT DocumentUiDelegate : public QObject
{
    Q_OBJECT
public:
    // A delegate; parent owns it.
    explicit DocumentUiDelegate(QObject *parent = nullptr);
    ~DocumentUiDelegate() override;

    // The delegate that answers for part.
    static DocumentUiDelegate *of(const ReadOnlyPart *part);
    // The delegate of all parts without their own; null restores the built-in one.
    static void setDefault(DocumentUiDelegate *delegate);
    // The delegate set with setDefault(), or null.
    static DocumentUiDelegate *defaultDelegate();

    // The answers to a change that another program made to the file.
    enum class OutsideChange {
        Undecided, // the question was closed: the next save asks
        KeepMine, // keep the edits; a later save overwrites the file
        Reload, // read the file again and drop the edits
    };
    // Another program changed the file of part's modified document, named
    // name. The default asks "File Changed on Disk"; its default answer is
    // KeepMine, so that a key meant for the document keeps the edits.
    virtual OutsideChange askOutsideChange(ReadOnlyPart *part, const QString &name);

    // The answers to a file that another program deleted.
    enum class Deletion {
        Undecided, // the question was closed: the next save asks
        SaveAgain, // write the document again under its name
        Close, // close the document and drop the edits
    };
    // Another program deleted the file of part's document, named name.
    virtual Deletion askDeletion(ReadOnlyPart *part, const QString &name);

    // A save of part's document would replace its file, named name, which
    // changed (or, with deleted, went away) since it was loaded or last
    // saved. True to overwrite it (or save it again).
    virtual bool askOverwrite(ReadOnlyPart *part, const QString &name, bool deleted);

    // The answers to a save that the server refused as a conflict.
    enum class Conflict {
        Cancel, // the save is over and failed; the document stays modified
        Overwrite, // send it again without the condition
        SaveAs, // save it under another name
    };
    // The server refused a save of part's document to url: someone else
    // changed it there since it was loaded or last saved, or, with newTarget,
    // there is already a document at that new address.
    virtual Conflict askSaveConflict(ReadOnlyPart *part, const QUrl &url, bool newTarget);

    // Saving part's document would lose what text says; proceed is the
    // button that saves all the same. True to save.
    virtual bool askEncodingLoss(ReadOnlyPart *part, const QString &text, const QString &proceed);

    // Where to save part's document: an empty URL when the user cancelled.
    virtual QUrl askSaveAsTarget(ReadOnlyPart *part);

protected:
    // The window for part's dialogs: its widget, or the active window.
    static QWidget *dialogParent(const ReadOnlyPart *part);

private:
    Q_DISABLE_COPY(DocumentUiDelegate)
};

} // namespace Lintra

#endif
