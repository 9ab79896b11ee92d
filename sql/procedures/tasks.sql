-- The head-end's tasks and slots, made only here: from the subscriber's row as the database holds it, in the
-- transaction that changes it, with the slot looked up at that moment. Internal: no role may call these; the
-- trusted procedures of the register, the money and the charge do.
-- A task row is read by the task server by column position: n_mesta (slot), n_Rec (the subscriber's number),
-- n_zadaniya (1 a subscriber's record, 2 a slot freed, 3 the scrambling map), count_mest (the highest slot),
-- the 64 words and the balance.

DELIMITER $$

-- The subscriber's slot (the lowest, when a fault gave it several), 0 when it has none; and how many it has.
CREATE OR REPLACE PROCEDURE `kavrin_i_slot_of`(IN p_id INT, OUT p_slot INT, OUT p_count INT)
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
  SELECT COUNT(*), COALESCE(MIN(`Id_mesta`), 0) INTO p_count, p_slot
    FROM `svobodnie_mesta` WHERE `zanyat` = 1 AND `id_abona` = p_id;
END$$

CREATE OR REPLACE FUNCTION `kavrin_i_highest_slot`() RETURNS INT
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
RETURN (SELECT COALESCE(MAX(`Id_mesta`), 0) FROM `svobodnie_mesta`)$$

-- The lowest free slot for the subscriber, else a new one after the highest. Both rows are locked first, so two
-- sessions never take the same slot.
CREATE OR REPLACE PROCEDURE `kavrin_i_occupy_slot`(IN p_id INT, OUT p_slot INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  SET p_slot = NULL;
  SELECT `Id_mesta` INTO p_slot FROM `svobodnie_mesta` WHERE `zanyat` = 0 ORDER BY `Id_mesta` LIMIT 1 FOR UPDATE;
  IF p_slot IS NULL THEN
    SELECT COALESCE(MAX(`Id_mesta`), 0) + 1 INTO p_slot FROM `svobodnie_mesta` FOR UPDATE;
    INSERT INTO `svobodnie_mesta` (`Id_mesta`, `zanyat`, `id_abona`) VALUES (p_slot, 1, p_id);
  ELSE
    UPDATE `svobodnie_mesta` SET `zanyat` = 1, `id_abona` = p_id WHERE `Id_mesta` = p_slot;
  END IF;
END$$

-- A freed slot keeps its last occupant's number.
CREATE OR REPLACE PROCEDURE `kavrin_i_release_slot`(IN p_slot INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
UPDATE `svobodnie_mesta` SET `zanyat` = 0 WHERE `Id_mesta` = p_slot$$

-- The subscriber's full record (type 1) from its stored row: the package's words when the package takes
-- priority and still exists, else its own; its balance either way.
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_record`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_priority INT;
  DECLARE v_package BIGINT;
  DECLARE v_money INT;
  DECLARE v_count INT DEFAULT kavrin_i_highest_slot();
  SELECT `flag_packet_prioritet`, `id_selected_packet`, `money` INTO v_priority, v_package, v_money
    FROM `abons` WHERE `Id` = p_id;
  IF v_priority = 1 AND EXISTS (SELECT 1 FROM `pakets` WHERE `Id` = v_package) THEN
    INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    `balans`)
    SELECT p_slot, p_id, 1, v_count,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    COALESCE(v_money, 0) FROM `pakets` WHERE `Id` = v_package;
  ELSE
    INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    `balans`)
    SELECT p_slot, p_id, 1, v_count,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    COALESCE(`money`, 0) FROM `abons` WHERE `Id` = p_id;
  END IF;
END$$

-- All channels off (type 1 with every word 0), carrying the subscriber's balance.
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_channels_off`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`, `balans`)
SELECT p_slot, p_id, 1, kavrin_i_highest_slot(), COALESCE(`money`, 0) FROM `abons` WHERE `Id` = p_id$$

-- The slot no longer belongs to anybody (type 2).
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_delete`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`)
VALUES (p_slot, p_id, 2, kavrin_i_highest_slot())$$

-- What the subscriber's row, locked here, calls for at the head-end: its full record while on; all channels off
-- while off, when p_off_too (it was on before this change, or the caller always wants it). p_slots tells how
-- many slots it holds (0 and more than 1 are faults the desk reports).
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_state`(IN p_id INT, IN p_off_too TINYINT, OUT p_slots INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_lock INT;
  DECLARE v_slot INT;
  SELECT `lock` INTO v_lock FROM `abons` WHERE `Id` = p_id FOR UPDATE;
  CALL kavrin_i_slot_of(p_id, v_slot, p_slots);
  IF v_slot > 0 THEN
    IF v_lock = 1 THEN
      CALL kavrin_i_queue_record(v_slot, p_id);
    ELSEIF p_off_too THEN
      CALL kavrin_i_queue_channels_off(v_slot, p_id);
    END IF;
  END IF;
END$$

-- What kavrin_i_queue_state queues, for many subscribers at once (a payments batch), from the session's temporary
-- table `kavrin_task_subjects` (`id`, `off_too`, `seq`) of subscribers the caller has locked: the full records of
-- those on, then all channels off for those off when `off_too`, each in `seq` order, for those holding a slot. The
-- slots and the slot count are read with the map locked, so each task carries the slot its subscriber holds when
-- the caller's transaction commits.
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_states`()
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_count INT;
  SELECT COALESCE(MAX(`Id_mesta`), 0) INTO v_count FROM `svobodnie_mesta` LOCK IN SHARE MODE;
  DROP TEMPORARY TABLE IF EXISTS `kavrin_task_slots`;
  CREATE TEMPORARY TABLE `kavrin_task_slots` (`id` INT NOT NULL PRIMARY KEY, `slot` INT NOT NULL) ENGINE=InnoDB
  SELECT m.`id_abona` AS `id`, MIN(m.`Id_mesta`) AS `slot` FROM `svobodnie_mesta` m JOIN `kavrin_task_subjects` t
      ON m.`id_abona` = t.`id`
   WHERE m.`zanyat` = 1 GROUP BY m.`id_abona` LOCK IN SHARE MODE;
  INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`, `64_26`,
    `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`, `64_38`, `64_39`,
    `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`, `64_50`, `64_51`, `64_52`,
    `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`, `64_62`, `64_63`, `64_64`,
    `balans`)
  SELECT s.`slot`, a.`Id`, 1, v_count,
    COALESCE(p.`64_1`, a.`64_1`), COALESCE(p.`64_2`, a.`64_2`), COALESCE(p.`64_3`, a.`64_3`), COALESCE(p.`64_4`, a.`64_4`),
    COALESCE(p.`64_5`, a.`64_5`), COALESCE(p.`64_6`, a.`64_6`), COALESCE(p.`64_7`, a.`64_7`), COALESCE(p.`64_8`, a.`64_8`),
    COALESCE(p.`64_9`, a.`64_9`), COALESCE(p.`64_10`, a.`64_10`), COALESCE(p.`64_11`, a.`64_11`), COALESCE(p.`64_12`, a.`64_12`),
    COALESCE(p.`64_13`, a.`64_13`), COALESCE(p.`64_14`, a.`64_14`), COALESCE(p.`64_15`, a.`64_15`), COALESCE(p.`64_16`, a.`64_16`),
    COALESCE(p.`64_17`, a.`64_17`), COALESCE(p.`64_18`, a.`64_18`), COALESCE(p.`64_19`, a.`64_19`), COALESCE(p.`64_20`, a.`64_20`),
    COALESCE(p.`64_21`, a.`64_21`), COALESCE(p.`64_22`, a.`64_22`), COALESCE(p.`64_23`, a.`64_23`), COALESCE(p.`64_24`, a.`64_24`),
    COALESCE(p.`64_25`, a.`64_25`), COALESCE(p.`64_26`, a.`64_26`), COALESCE(p.`64_27`, a.`64_27`), COALESCE(p.`64_28`, a.`64_28`),
    COALESCE(p.`64_29`, a.`64_29`), COALESCE(p.`64_30`, a.`64_30`), COALESCE(p.`64_31`, a.`64_31`), COALESCE(p.`64_32`, a.`64_32`),
    COALESCE(p.`64_33`, a.`64_33`), COALESCE(p.`64_34`, a.`64_34`), COALESCE(p.`64_35`, a.`64_35`), COALESCE(p.`64_36`, a.`64_36`),
    COALESCE(p.`64_37`, a.`64_37`), COALESCE(p.`64_38`, a.`64_38`), COALESCE(p.`64_39`, a.`64_39`), COALESCE(p.`64_40`, a.`64_40`),
    COALESCE(p.`64_41`, a.`64_41`), COALESCE(p.`64_42`, a.`64_42`), COALESCE(p.`64_43`, a.`64_43`), COALESCE(p.`64_44`, a.`64_44`),
    COALESCE(p.`64_45`, a.`64_45`), COALESCE(p.`64_46`, a.`64_46`), COALESCE(p.`64_47`, a.`64_47`), COALESCE(p.`64_48`, a.`64_48`),
    COALESCE(p.`64_49`, a.`64_49`), COALESCE(p.`64_50`, a.`64_50`), COALESCE(p.`64_51`, a.`64_51`), COALESCE(p.`64_52`, a.`64_52`),
    COALESCE(p.`64_53`, a.`64_53`), COALESCE(p.`64_54`, a.`64_54`), COALESCE(p.`64_55`, a.`64_55`), COALESCE(p.`64_56`, a.`64_56`),
    COALESCE(p.`64_57`, a.`64_57`), COALESCE(p.`64_58`, a.`64_58`), COALESCE(p.`64_59`, a.`64_59`), COALESCE(p.`64_60`, a.`64_60`),
    COALESCE(p.`64_61`, a.`64_61`), COALESCE(p.`64_62`, a.`64_62`), COALESCE(p.`64_63`, a.`64_63`), COALESCE(p.`64_64`, a.`64_64`),
    COALESCE(a.`money`, 0)
    FROM `kavrin_task_subjects` t JOIN `kavrin_task_slots` s ON s.`id` = t.`id` JOIN `abons` a ON a.`Id` = t.`id`
    LEFT JOIN `pakets` p ON a.`flag_packet_prioritet` = 1 AND p.`Id` = a.`id_selected_packet`
   WHERE a.`lock` = 1 ORDER BY t.`seq`;
  INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`, `balans`)
  SELECT s.`slot`, a.`Id`, 1, v_count, COALESCE(a.`money`, 0)
    FROM `kavrin_task_subjects` t JOIN `kavrin_task_slots` s ON s.`id` = t.`id` JOIN `abons` a ON a.`Id` = t.`id`
   WHERE NOT (a.`lock` <=> 1) AND t.`off_too` ORDER BY t.`seq`;
  DROP TEMPORARY TABLE `kavrin_task_slots`;
END$$

DELIMITER ;
