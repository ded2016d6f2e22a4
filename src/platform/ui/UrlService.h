#pragma once
// Web pages, documents and folders are handed to the desktop, which opens
// them with the user's chosen application, through one replaceable service:
// tests install their own, so that no browser or viewer ever starts in a
// test. The default service asks the desktop.
#include <string>

class IUrlService {
public:
    virtual ~IUrlService() = default;
    // Opens a web address ("https://...") or the absolute path of a file or
    // folder; true when the desktop accepted it. The result says nothing
    // about what the opening application does afterwards.
    virtual bool Open(const std::string& target) = 0;
};

// Installs a service (nullptr: the default one) and returns the previous.
IUrlService* SetUrlService(IUrlService* service);
IUrlService& GetUrlService();
