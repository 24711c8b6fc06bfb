"""The form a client uploads a result document in: the document and its salted digest, as
multipart/form-data. Shared by the server bench scripts (server_costs.py, slow_clients.py)."""
import hashlib

BOUNDARY = b"zephyrantbench"


def upload_form(document, salt):
    """Returns (body, content type) of an upload of `document` (bytes) signed with `salt`."""
    digest = hashlib.md5(salt.encode() + document).hexdigest().encode()
    parts = [b"--" + BOUNDARY + b"\r\nContent-Disposition: form-data; name=\"" + name
             + b"\"\r\n\r\n" + value + b"\r\n"
             for name, value in ((b"document", document), (b"hash", digest))]
    body = b"".join(parts) + b"--" + BOUNDARY + b"--\r\n"
    return body, "multipart/form-data; boundary=" + BOUNDARY.decode()
