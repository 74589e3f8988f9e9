#ifndef LINTRAHOST_URLFILTER_P_H
#define LINTRAHOST_URLFILTER_P_H

#include "urifilterplugin_p.h"

// "urlfilter": URLs with a scheme, local paths and (with the executables
// check on) program names.
class UrlFilter : public UriFilterPlugin
{
public:
    UrlFilter();
    bool filterUri(UriFilterData &data) const override;

    // "~", "~/x", "~user/x" as an absolute path; a null string for an unknown user.
    static QString expandTilde(const QString &text);

private:
    bool filterLocalPath(UriFilterData &data, const QString &path) const;
    bool filterCommand(UriFilterData &data, const QString &text) const;
    bool filterSchemeUrl(UriFilterData &data, const QString &text) const;
};

#endif
