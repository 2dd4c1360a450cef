INSERT INTO access_log (access_datetime, access_username, access_module, access_version)
VALUES (NOW(), :username, :module, :version)
