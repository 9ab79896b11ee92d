-- The daily charge.

DELIMITER $$

-- A charging pass writes one summary row instead of a row per changed balance: the triggers stay silent for
-- this session while it runs. Only the charge and administrator roles may.
CREATE OR REPLACE PROCEDURE `kavrin_charge_audit_pause`(IN paused TINYINT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  IF NOT (kavrin_caller_has('kavrin_charge') OR kavrin_caller_level() >= 3) THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1370, MESSAGE_TEXT = 'kavrin_charge_audit_pause: denied';
  END IF;
  IF paused THEN CALL kavrin_audit_bulk_begin(); ELSE CALL kavrin_audit_bulk_end(); END IF;
END$$

-- The pass's summary row, in the name of the session's person.
CREATE OR REPLACE PROCEDURE `kavrin_charge_audit_summary`(IN mark_id INT, IN summary VARCHAR(1000))
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  IF NOT (kavrin_caller_has('kavrin_charge') OR kavrin_caller_level() >= 3) THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1370, MESSAGE_TEXT = 'kavrin_charge_audit_summary: denied';
  END IF;
  INSERT INTO audit (account, table_name, row_key, action, new_values)
  VALUES (SESSION_USER(), 'spisanie', mark_id, 'CHARGE', summary);
END$$

DELIMITER ;
