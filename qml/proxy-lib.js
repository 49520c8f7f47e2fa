// The helper functions a proxy auto-configuration script may call. Name
// resolution is not available here: addresses resolve to "". The date comes
// from the program's clock, which the evaluator hands over as `maintenant`.

function include(path) {
    Qt.include(path)
}

function ProxyForURL(url, host) {
    return FindProxyForURL(url, host)
}

function shExpMatch(text, pattern) {
    text = String(text)
    pattern = String(pattern)
    var expr = "^"
    for (var i = 0; i < pattern.length; ++i) {
        var c = pattern.charAt(i)
        if (c === "*")
            expr += ".*"
        else if (c === "?")
            expr += "."
        else
            expr += c.replace(/[\\^$.|+()\[\]{}]/g, "\\$&")
    }
    expr += "$"
    return new RegExp(expr).test(text)
}

function isPlainHostName(host) {
    return String(host).indexOf(".") === -1
}

function myIpAddress() {
    return "0.0.0.0"
}

function _resolveHostNameToIp(host) {
    return ""
}

function _isInNet(host, pattern, mask) {
    var address = _resolveHostNameToIp(host).split(".")
    var patternParts = String(pattern).split(".")
    var maskParts = String(mask).split(".")
    for (var i = 0; i < address.length; ++i) {
        if ((Number(address[i]) & Number(maskParts[i])) !== Number(patternParts[i]))
            return false
    }
    return true
}

function isInNet(host, pattern, mask) {
    return _isInNet(host, pattern, mask)
}

function isResolvable(host) {
    return false
}

function dnsResolve(host) {
    return ""
}

function localHostOrDomainIs(host, name) {
    return host === name
}

function dnsDomainIs(host, domain) {
    host = String(host)
    domain = String(domain)
    return host.length >= domain.length && host.substring(host.length - domain.length) === domain
}

function dnsDomainLevels(host) {
    return String(host).split(".").length - 1
}

function _inRange(names, current, first, last) {
    var from = names.indexOf(first)
    if (from < 0 || last === undefined)
        return false
    var to = names.indexOf(last, from)
    if (to < 0)
        return false
    return current >= from && current <= to
}

function weekdayRange(first, last) {
    return _inRange(["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"], maintenant.getDay(), first, last)
}

function dateRange(first, last) {
    return _inRange(["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"],
                    maintenant.getMonth(), first, last)
}

function log(message) {
}
