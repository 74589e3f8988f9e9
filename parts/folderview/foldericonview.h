#ifndef FOLDERICONVIEW_H
#define FOLDERICONVIEW_H

#include <QtWidgets/QListView>

class Thumbnailer;

// The folder's entries as icons, images as their thumbnails from the
// user's thumbnail cache (made in the background where missing).
class FolderIconView : public QListView
{
    Q_OBJECT

public:
    explicit FolderIconView(QWidget *parent = nullptr);

    Thumbnailer *thumbnailer() const;

private:
    Thumbnailer *m_thumbnailer;
};

#endif
