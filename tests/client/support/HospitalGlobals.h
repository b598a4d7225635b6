#pragma once
// The client globals a hospital test replaces for its run: the service proxies, DataContainer and
// OzyUser. A fixture derives from this beside its gtest base, calls InstallGlobals in SetUp and
// RestoreGlobals in TearDown; the previous globals come back in the right order (the container
// before the user, the user before its connection).

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include <memory>

namespace testsupport {

class HospitalGlobals
{
protected:
    // Registers the proxies and makes a fresh, empty container DataContainer.
    void InstallGlobals()
    {
        InitializeOzyLibrary_Intf();
        m_savedUser = OzyUser;
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        m_installed = true;
    }
    // Makes a user of `connection` OzyUser; it lives until RestoreGlobals or the next call.
    void MakeUser()
    {
        user.reset();
        user = std::make_unique<TOzyUser>(connection.get());
        OzyUser = user.get();
    }
    // Gives the previous globals back; does nothing when InstallGlobals did not run.
    void RestoreGlobals()
    {
        if (!m_installed)
            return;
        m_installed = false;
        DataContainer = m_savedContainer;
        m_container.reset();
        OzyUser = m_savedUser;
        user.reset();
        connection.reset();
        FinalizeOzyLibrary_Intf();
    }

    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;
    std::unique_ptr<TDataContainer> m_container;

private:
    TOzyUser* m_savedUser = nullptr;
    TDataContainer* m_savedContainer = nullptr;
    bool m_installed = false;
};

} // namespace testsupport
