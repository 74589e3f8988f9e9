#ifndef LINTRA_FILEINFOEXTENSION_H
#define LINTRA_FILEINFOEXTENSION_H

#include <Lintra/lintra_export.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QFlags>
#include <QtCore/QObject>

namespace Lintra {

class ReadOnlyPart;

// Lets a shell ask a part that shows a listing of files about those files.
// A part creates a subclass as its child and answers queryFor().
class LINTRA_EXPORT FileInfoExtension : public QObject
{
    Q_OBJECT

public:
    // Which files a query is about.
    enum QueryMode {
        ListedItems = 0x01, // every item of the listing
        SelectedItems = 0x02, // the items the user has selected
    };
    Q_DECLARE_FLAGS(QueryModes, QueryMode)

    // Creates the extension as a child of parent, which hosts find it by.
    explicit FileInfoExtension(ReadOnlyPart *parent);
    ~FileInfoExtension() override;

    // The first direct child of obj that is a file-info extension, or null.
    static FileInfoExtension *childObject(QObject *obj);

    // Whether any item is selected; false here.
    virtual bool hasSelection() const;
    // The modes that queryFor() answers; none here.
    virtual QueryModes supportedQueryModes() const;
    // The items of the listing in that mode, in the listing's order; an empty
    // list for a mode outside supportedQueryModes().
    virtual FileItemList queryFor(QueryMode mode) const = 0;

private:
    Q_DISABLE_COPY(FileInfoExtension)
};

} // namespace Lintra

Q_DECLARE_OPERATORS_FOR_FLAGS(Lintra::FileInfoExtension::QueryModes)

#endif
