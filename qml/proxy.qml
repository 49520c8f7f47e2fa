import QtQuick 2.0
import "proxy-lib.js" as Proxy

// Evaluates the proxy auto-configuration copy for one host.
Item {
    id: itemProxy
    property string proxyretrour: ""

    function qmlProxyForURL(pathpac, msg) {
        Proxy.include("file:///" + pathpac)
        proxyretrour = Proxy.ProxyForURL("", msg)
        console.info("PROXY-->" + proxyretrour)
        return proxyretrour
    }
}
